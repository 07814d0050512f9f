#include "menu/menu_registration.h"

#include "engine/world.h"
#include "menu/portfolio.h"

namespace wordsky {

void registerMenu(World& world) {
    world.components().add<Portfolio>("Portfolio");
}

}  // namespace wordsky
