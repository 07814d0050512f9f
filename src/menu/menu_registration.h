#pragma once

namespace wordsky {

class World;

/// Registers the main menu: the "MainMenu" scene with its controller and the widgets of its
/// pages (the word portfolio of the profile page).
void registerMenu(World& world);

}  // namespace wordsky
