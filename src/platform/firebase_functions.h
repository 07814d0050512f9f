#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/socket_io_component.h"
#include "core/socket_io_session_start.h"
#include "engine/component.h"
#include "sdk/remote_config.h"

namespace wordsky {

/// The push and remote-configuration service on the persistent object "FirebaseFunctions".
/// At its start it checks the platform services and fetches remote configuration; when the
/// fetch has finished it gives the session client its address and starts the session.
/// (Push token and message reception join the same initialisation.)
class FirebaseFunctions final : public Component {
public:
    std::string typeName() const override { return "FirebaseFunctions"; }
    /// Template attribute "remoteConfigSource": an http(s) address or a local JSON file.
    void configure(Properties& properties, const std::vector<TemplateElement>& children) override;
    void start() override;
    void update() override;

    /// Where the desktop remote configuration reads from; the client's --server option sets
    /// it with sdk::remoteConfigAddress(). Before start only.
    void setRemoteConfigSource(std::string source) { remoteConfigSource_ = std::move(source); }
    const std::string& remoteConfigSource() const { return remoteConfigSource_; }
    /// Uses `config` instead of the desktop service (tests). Before start only.
    void setRemoteConfig(std::unique_ptr<sdk::RemoteConfig> config) { remoteConfig_ = std::move(config); }
    /// The remote configuration, for the typed reads of other screens; null before start.
    sdk::RemoteConfig* remoteConfig() const { return remoteConfig_.get(); }

    /// The session client (object "SocketIO"), found at start; null when there is none.
    core::SocketIOComponent* socket() const { return socket_; }
    /// The fetch has finished and the session has not been started from it yet.
    bool remoteConfigFetchCompleted() const;

private:
    std::string remoteConfigSource_ = "http://127.0.0.1:5099/remote-config.json";
    std::unique_ptr<sdk::RemoteConfig> remoteConfig_;
    core::SocketIOComponent* socket_ = nullptr;
    std::optional<core::SocketIOSessionStart> sessionStart_;
};

}  // namespace wordsky
