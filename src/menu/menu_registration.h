#pragma once

namespace wordsky {

class World;

/// Registers the main menu's widgets: the word portfolio of the profile page.
void registerMenu(World& world);

}  // namespace wordsky
