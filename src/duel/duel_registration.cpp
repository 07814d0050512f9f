#include "duel/duel_registration.h"

#include "core/scene_names.h"
#include "duel/game_multi.h"
#include "engine/world.h"

namespace wordsky {

void registerDuel(World& world) {
    // The pictures' record, SpriteTouch, is the single-player screen's: registerSolo adds it.
    world.scenes().add(scene::GameMulti, "Scenes/GameMulti",
                       [] { return std::make_unique<GameMulti>(); });
}

}  // namespace wordsky
