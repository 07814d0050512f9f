#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/websocket_transport.h"
#include "sdk/platform_services.h"
#include "sdk/remote_config.h"

namespace wordsky {

class World;

/// What differs between one start of the game and another.
struct GameBoot {
    /// The game server's web address, e.g. "http://127.0.0.1:5099": the session goes to its
    /// "/socket.io/" and the remote configuration comes from its "/remote-config.json".
    std::string server = "http://127.0.0.1:5099";
    /// The platform's SDKs; the desktop stand-ins configured from the data folder when empty.
    std::optional<sdk::PlatformServices::Set> platform;
    /// The remote configuration; the desktop service reading `server` when null.
    std::unique_ptr<sdk::RemoteConfig> remoteConfig;
    /// The session's WebSocket client; the Boost.Beast one when null (tests hand in the
    /// in-memory link of their fake server).
    std::unique_ptr<net::WebSocketTransport> transport;
};

/// Starts the game in `world`, the one place where its services are wired: installs the
/// platform services, registers every component and scene of the game, loads the start-up
/// scene and runs the frame that builds it, checks that every service the screens reach is
/// there, and points the session and the remote configuration at `boot.server`. The session
/// starts in the frames that follow, once remote configuration has answered.
///
/// Throws std::invalid_argument for a server address that is not http(s) without a path,
/// and std::runtime_error (MissingService among them) when the start-up scene cannot be
/// built or lacks a service.
void bootGame(World& world, GameBoot boot = {});

/// The WebSocket address of the game server at an HTTP base address such as
/// "http://127.0.0.1:5099" (https becomes wss). Returns "" for anything else.
std::string sessionUrlFor(const std::string& serverBase);

}  // namespace wordsky
