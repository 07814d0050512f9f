#pragma once

namespace wordsky {

class World;

/// Registers the main menu: the "MainMenu" scene with its controller.
void registerMenu(World& world);

}  // namespace wordsky
