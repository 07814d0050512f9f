#include "duel/duel_registration.h"

#include "core/scene_names.h"
#include "duel/game_multi.h"
#include "engine/world.h"
#include "solo/sprite_touch.h"

namespace wordsky {

void registerDuel(World& world) {
    // The picture record is shared with the single-player screen, which may have added it.
    if (!world.components().has("SpriteTouch")) world.components().add<SpriteTouch>("SpriteTouch");
    world.scenes().add(scene::GameMulti, "Scenes/GameMulti",
                       [] { return std::make_unique<GameMulti>(); });
}

}  // namespace wordsky
