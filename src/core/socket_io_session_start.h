#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/socket_io_component.h"
#include "sdk/remote_config.h"

namespace wordsky::core {

/// The remote-configuration key that holds the game server's address for application
/// `version`: "v" + the version with every "." replaced by "_" + "_server_ip", so 2.10.1
/// reads "v2_10_1_server_ip".
std::string versionedServerIpKey(std::string_view version);

/// Starts the server session once remote configuration has answered: dependency check, the
/// in-app default "server_ip", a fetch with zero cache expiry, activation, then (on the
/// main thread, in a frame) the address from the versioned key and SocketIOStart. The push
/// and remote-configuration service runs it from its start and its per-frame update.
class SocketIOSessionStart {
  public:
    /// Called once the platform services are available, before the fetch starts (the push
    /// subscriptions go here).
    using ServicesReady = std::function<void(sdk::RemoteConfig& config)>;

    /// `config` and `socket` must outlive this object.
    SocketIOSessionStart(sdk::RemoteConfig& config, SocketIOComponent& socket,
                         std::string applicationVersion, ServicesReady servicesReady = {});

    /// Asks the platform services to check their dependencies. When they are unavailable the
    /// reason is logged and the session never starts in this run. Call once.
    void begin();
    /// Per frame: lets the remote configuration deliver its answers, and when the fetch has
    /// finished, clears the flag, sets the session address and starts the session (once).
    void update();

    /// The fetch has finished and the session has not been started from it yet.
    bool remoteConfigFetchCompleted() const { return remoteConfigFetchCompleted_; }
    /// The session start ran (it may still have refused a bad address).
    bool sessionStartRan() const { return started_; }

  private:
    void onDependencies(sdk::DependencyStatus status, const std::string& reason);
    void onFetched(bool success);
    void startSession();

    sdk::RemoteConfig& config_;
    SocketIOComponent& socket_;
    std::string applicationVersion_;
    ServicesReady servicesReady_;
    bool begun_ = false;
    bool remoteConfigFetchCompleted_ = false;
    bool started_ = false;
};

}  // namespace wordsky::core
