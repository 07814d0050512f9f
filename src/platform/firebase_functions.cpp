/*
 * Joins remote configuration, the socket session and push messaging into one world service.
 * start() makes a remote configuration or uses the one it was given, and hands it with the socket
 * to sessionStart_, which update() drives each frame and whose callback subscribes to push. From
 * then on tokens and opened game invitations land in the preferences, where saveTokenToServer()
 * picks the token up.
 */
#include "platform/firebase_functions.h"

#include "core/pref_keys.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/world.h"
#include "sdk/desktop_remote_config.h"
#include "sdk/platform_services.h"

namespace wordsky {

void FirebaseFunctions::configure(Properties& p, const std::vector<TemplateElement>&) {
    remoteConfigSource_ = p.string("remoteConfigSource", remoteConfigSource_);
}

void FirebaseFunctions::awake() {
    world().services().provide(*this);
}

void FirebaseFunctions::onDestroy() {
    world().services().withdraw(*this);
}

void FirebaseFunctions::start() {
    socket_ = &service<core::SocketIOComponent>();
    // An invitation opened in an earlier run is stale by now.
    prefSet(world().prefs(), pref::gameInviteAcceptWithNotificationDavetID, "");
    // A configuration set through setRemoteConfig() before start is kept; otherwise the desktop
    // one is made, with its store file in the device's data folder.
    if (!remoteConfig_) {
        sdk::DesktopRemoteConfigOptions options;
        options.source = remoteConfigSource_;
        options.storeFile = world().device().dataFolder() / "remote-config.json";
        remoteConfig_ = std::make_unique<sdk::DesktopRemoteConfig>(std::move(options));
    }
    // remoteConfig_ and socket_ are dereferenced here, so both must be set first.
    sessionStart_.emplace(*remoteConfig_, *socket_, world().device().applicationVersion(),
                          [this](sdk::RemoteConfig&) { subscribeToPush(); });
    sessionStart_->begin();
}

void FirebaseFunctions::update() {
    if (sessionStart_) sessionStart_->update();
}

bool FirebaseFunctions::remoteConfigFetchCompleted() const {
    return sessionStart_ && sessionStart_->remoteConfigFetchCompleted();
}

void FirebaseFunctions::subscribeToPush() {
    sdk::PushMessaging* push = service<sdk::PlatformServices>().push();
    if (!push) {
        log().warn("FirebaseFunctions: no push messaging on this platform");
        return;
    }
    push->subscribe(
        guarded([this](const std::string& token) { onTokenReceived(token); }),
        guarded([this](const sdk::PushMessage& message) { onMessageReceived(message); }));
    pushSubscribed_ = true;
}

void FirebaseFunctions::onTokenReceived(const std::string& token) {
    prefSet(world().prefs(), pref::fcmToken, token);
    log().info("push: registration token received");
}

void FirebaseFunctions::onMessageReceived(const sdk::PushMessage& message) {
    if (!message.notificationOpened) return;
    const auto type = message.data.find("notification_type");
    const auto gameId = message.data.find("game_id");
    // Missing keys read as empty text. An invitation without "game_id" thus stores "", the same
    // value start() writes to clear the pending one.
    const std::string notificationType = type == message.data.end() ? "" : type->second;
    const std::string game = gameId == message.data.end() ? "" : gameId->second;
    log().info("push: opened notification of type \"{}\"", notificationType);
    if (notificationType != "game_invite") return;
    prefSet(world().prefs(), pref::gameInviteAcceptWithNotificationDavetID, game);
}

void FirebaseFunctions::saveTokenToServer() {
    // Before start() there is no socket to emit on, and the call does nothing.
    if (!socket_) return;
    socket_->Emit("myFCMToken",
                  nlohmann::json{{"fcmToken", prefGet(world().prefs(), pref::fcmToken)}});
}

}  // namespace wordsky
