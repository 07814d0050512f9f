#pragma once

#include <string>

namespace wordsky::core {

/// The configurable fields of the session client, as the service template sets them.
/// The defaults are the code defaults; the start-up scene overrides the heartbeat timings.
struct SocketIOSettings {
    /// WebSocket address of the game server, query included.
    std::string url = "ws://127.0.0.1:4567/socket.io/?EIO=4&transport=websocket";
    /// Take `url` from remote configuration before the session starts.
    bool getServerIPOnRemoteConfig = true;
    /// Build setting read by the ad service to choose its test units; the session ignores it.
    bool debugMode = false;
    /// Milliseconds the worker threads sleep while waiting (socket open, paused, not connected).
    int reconnectDelay = 5;
    /// Seconds after which an unanswered acknowledgement request is dropped.
    float ackExpirationTime = 1800.0f;
    /// Pause after each heartbeat, used as whole milliseconds.
    float pingInterval = 25.0f;
    /// Wait for the heartbeat answer, used as whole seconds.
    float pingTimeout = 60.0f;
};

}  // namespace wordsky::core
