#pragma once

#include <string>

namespace wordsky {

class World;

/// How a screen change treats the tracking event and the game clock.
struct SceneSwitch {
    enum class Tracking {
        Send,  ///< tracking event "3" with the scene name goes to the server
        Skip   ///< nothing is tracked (a deep link opens the screen)
    };
    enum class TimeScale {
        Reset,  ///< the game clock runs again at 1
        Keep    ///< the time scale stays as it is
    };
    Tracking tracking = Tracking::Send;
    TimeScale timeScale = TimeScale::Reset;
};

/// The one way to change screens once the services run: the session drops every
/// scene-specific handler and registers the session-wide set again, the time scale is reset
/// (unless kept), `sceneName` loads at the end of the frame and the tracking event is sent
/// (unless skipped). The session and the hub are required services.
void switchScene(World& world, const std::string& sceneName, SceneSwitch how = {});

}  // namespace wordsky
