#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/socket_io_component.h"
#include "core/socket_io_session_start.h"
#include "engine/component.h"
#include "sdk/push_messaging.h"
#include "sdk/remote_config.h"

namespace wordsky {

/// The push and remote-configuration service on the persistent object "FirebaseFunctions".
/// At its start it clears the pending invitation of an earlier run, checks the platform
/// services and fetches remote configuration; when the fetch has finished it gives the
/// session client its address and starts the session. Once the platform services are
/// available it subscribes to the push token (kept as "fcmToken") and to push messages (an
/// opened duel invitation becomes "gameInviteAcceptWithNotificationDavetID").
class FirebaseFunctions final : public Component {
  public:
    static constexpr const char* kServiceName = "FirebaseFunctions (push and remote configuration)";
    std::string typeName() const override { return "FirebaseFunctions"; }
    void awake() override;
    void onDestroy() override;
    /// Template attribute "remoteConfigSource": an http(s) address or a local JSON file.
    void configure(Properties& properties, const std::vector<TemplateElement>& children) override;
    void start() override;
    void update() override;

    /// Where the desktop remote configuration reads from; the client's --server option sets
    /// it with sdk::remoteConfigAddress(). Before start only.
    void setRemoteConfigSource(std::string source) { remoteConfigSource_ = std::move(source); }
    const std::string& remoteConfigSource() const { return remoteConfigSource_; }
    /// Uses `config` instead of the desktop service (tests). Before start only.
    void setRemoteConfig(std::unique_ptr<sdk::RemoteConfig> config) {
        remoteConfig_ = std::move(config);
    }
    /// The remote configuration, for the typed reads of other screens; null before start.
    sdk::RemoteConfig* remoteConfig() const { return remoteConfig_.get(); }

    /// The fetch has finished and the session has not been started from it yet.
    bool remoteConfigFetchCompleted() const;

    // Push messaging.

    /// Emits "myFCMToken" with "fcmToken" = the stored token (empty before one arrived).
    void saveTokenToServer();
    /// Token reception: stores `token` as "fcmToken".
    void onTokenReceived(const std::string& token);
    /// Message reception: a notification the player opened whose "notification_type" is
    /// "game_invite" stores its "game_id" as the pending invitation; anything else does nothing.
    void onMessageReceived(const sdk::PushMessage& message);
    /// Subscribed to the push service (after the platform services answered available).
    bool pushSubscribed() const { return pushSubscribed_; }

  private:
    std::string remoteConfigSource_ = "http://127.0.0.1:5099/remote-config.json";
    std::unique_ptr<sdk::RemoteConfig> remoteConfig_;
    core::SocketIOComponent* socket_ = nullptr;
    std::optional<core::SocketIOSessionStart> sessionStart_;
    void subscribeToPush();
    bool pushSubscribed_ = false;
};

}  // namespace wordsky
