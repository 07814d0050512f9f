#include "menu/menu_registration.h"

#include "core/scene_names.h"
#include "engine/world.h"
#include "menu/character_chooser.h"
#include "menu/egg_awards.h"
#include "menu/egg_store.h"
#include "menu/friend_lists.h"
#include "menu/friends_tabs.h"
#include "menu/league.h"
#include "menu/main_menu.h"
#include "menu/portfolio.h"
#include "menu/task_lists.h"
#include "menu/tutorial.h"

namespace wordsky {

void registerMenu(World& world) {
    world.scenes().add(scene::MainMenu, "Scenes/MainMenu",
                       [] { return std::make_unique<MainMenu>(); });
    world.components().add<Portfolio>("Portfolio");
    world.components().add<CharacterChooser>("CharacterChooser");
    world.components().add<CharacterName>("CharacterName");
    world.components().add<EggStore>("EggStore");
    world.components().add<EggAwards>("EggAwards");
    world.components().add<TaskLists>("TaskLists");
    world.components().add<FriendLists>("FriendLists");
    world.components().add<ArkadasListeKisiID>("ArkadasListeKisiID");
    world.components().add<Friends>("Friends");
    world.components().add<League>("League");
    world.components().add<Tutorial>("Tutorial");
}

}  // namespace wordsky
