/*
 * Adds the camera scene under its scene name, with a factory that builds a new controller.
 */
#include "vision/vision_registration.h"

#include "core/scene_names.h"
#include "engine/world.h"
#include "vision/vision.h"

namespace wordsky {

void registerVision(World& world) {
    world.scenes().add(scene::Vision, "Scenes/Vision", [] { return std::make_unique<Vision>(); });
}

}  // namespace wordsky
