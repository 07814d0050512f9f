/*
 * Makes the single-player screen and its two components known to the world under the names by
 * which they are later created.
 */
#include "solo/solo_registration.h"

#include "core/scene_names.h"
#include "engine/world.h"
#include "solo/episode_map.h"
#include "solo/game.h"
#include "solo/sprite_touch.h"

namespace wordsky {

void registerSolo(World& world) {
    world.components().add<SpriteTouch>("SpriteTouch");
    world.components().add<EpisodeMap>("EpisodeMap");
    world.scenes().add(scene::Game, "Scenes/Game", [] { return std::make_unique<Game>(); });
}

}  // namespace wordsky
