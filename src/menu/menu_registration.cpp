/*
 * Hands the world a factory, so no MainMenu is built here, and the name under which a Portfolio is
 * created.
 */
#include "menu/menu_registration.h"

#include "core/scene_names.h"
#include "engine/world.h"
#include "menu/main_menu.h"
#include "menu/portfolio.h"

namespace wordsky {

void registerMenu(World& world) {
    world.scenes().add(scene::MainMenu, "Scenes/MainMenu",
                       [] { return std::make_unique<MainMenu>(); });
    world.components().add<Portfolio>("Portfolio");
}

}  // namespace wordsky
