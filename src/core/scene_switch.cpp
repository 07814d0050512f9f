/*
 * Changes the screen in a fixed order: session handlers, clock, scene load, then tracking.
 */
#include "core/scene_switch.h"

#include "core/languages.h"
#include "core/socket_io_component.h"
#include "engine/world.h"

namespace wordsky {

void switchScene(World& world, const std::string& sceneName, SceneSwitch how) {
    // Must precede the load, since it clears the registry and would also remove handlers the new
    // scene had added.
    world.services().get<core::SocketIOComponent>().SocketEventReset();
    if (how.timeScale == SceneSwitch::TimeScale::Reset) world.clock().setTimeScale(1.0);
    world.loadScene(sceneName);
    if (how.tracking == SceneSwitch::Tracking::Send) {
        auto& hub = world.services().get<Languages>();
        hub.trackEvent("3", {Languages::CreateEventData("scene", sceneName)});
    }
}

}  // namespace wordsky
