/*
 * Chains start-up callbacks into a flag that the frame update consumes. A successful dependency
 * check leads to the fetch, whose callback just activates the values and raises the flag. The
 * session itself is started from update(), so begin() alone never opens it.
 */
#include "core/socket_io_session_start.h"

#include <chrono>

#include "engine/log.h"

namespace wordsky::core {

std::string versionedServerIpKey(std::string_view version) {
    std::string key = "v";
    // Only dots change: "1.0-beta" becomes "v1_0-beta_server_ip".
    for (const char c : version) key.push_back(c == '.' ? '_' : c);
    return key + "_server_ip";
}

SocketIOSessionStart::SocketIOSessionStart(sdk::RemoteConfig& config, SocketIOComponent& socket,
                                           std::string applicationVersion,
                                           ServicesReady servicesReady)
    : config_(config),
      socket_(socket),
      applicationVersion_(std::move(applicationVersion)),
      servicesReady_(std::move(servicesReady)) {}

void SocketIOSessionStart::begin() {
    if (begun_) return;
    begun_ = true;
    // The callback holds a plain `this`, so this object must still exist when the answer arrives.
    config_.checkDependencies([this](sdk::DependencyStatus status, const std::string& reason) {
        onDependencies(status, reason);
    });
}

void SocketIOSessionStart::onDependencies(sdk::DependencyStatus status, const std::string& reason) {
    if (status != sdk::DependencyStatus::Available) {
        log().error("platform services are not available ({}); the server session will not start",
                    reason);
        return;
    }
    if (servicesReady_) servicesReady_(config_);
    config_.setDefaults({{"server_ip", socket_.url()}});
    config_.fetch(std::chrono::seconds(0), [this](bool success) { onFetched(success); });
}

void SocketIOSessionStart::onFetched(bool success) {
    if (success) {
        config_.activate();
        log().info("remote config: fetched and activated");
    } else {
        log().warn("remote config: fetch failed; the previously activated values stay");
    }
    // Raised after a failed fetch too, so the session still starts, using the values activated
    // earlier.
    remoteConfigFetchCompleted_ = true;
}

void SocketIOSessionStart::update() {
    // Polling comes before the flag test, so a fetch that completes inside this call starts the
    // session in the same frame.
    config_.poll();
    if (!remoteConfigFetchCompleted_) return;
    remoteConfigFetchCompleted_ = false;
    if (started_) return;
    startSession();
}

void SocketIOSessionStart::startSession() {
    // Set before the address is known, so a refused address is not tried again.
    started_ = true;
    if (socket_.getServerIPOnRemoteConfig()) {
        const std::string key = versionedServerIpKey(applicationVersion_);
        socket_.setUrl(config_.getString(key));
        if (socket_.url().empty())
            log().error("remote config: no server address under \"{}\"", key);
    }
    socket_.SocketIOStart();
}

}  // namespace wordsky::core
