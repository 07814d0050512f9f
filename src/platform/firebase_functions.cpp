#include "platform/firebase_functions.h"

#include "engine/log.h"
#include "engine/properties.h"
#include "engine/world.h"
#include "sdk/desktop_remote_config.h"

namespace wordsky {

void FirebaseFunctions::configure(Properties& p, const std::vector<TemplateElement>&) {
    remoteConfigSource_ = p.string("remoteConfigSource", remoteConfigSource_);
}

void FirebaseFunctions::start() {
    if (Node* node = world().findByName("SocketIO")) socket_ = node->getComponent<core::SocketIOComponent>();
    if (!remoteConfig_) {
        sdk::DesktopRemoteConfigOptions options;
        options.source = remoteConfigSource_;
        options.storeFile = world().device().dataFolder() / "remote-config.json";
        remoteConfig_ = std::make_unique<sdk::DesktopRemoteConfig>(std::move(options));
    }
    if (!socket_) {
        log().error("FirebaseFunctions: no session client on \"SocketIO\"; the session cannot start");
        return;
    }
    sessionStart_.emplace(*remoteConfig_, *socket_, world().device().applicationVersion());
    sessionStart_->begin();
}

void FirebaseFunctions::update() {
    if (sessionStart_) sessionStart_->update();
}

bool FirebaseFunctions::remoteConfigFetchCompleted() const {
    return sessionStart_ && sessionStart_->remoteConfigFetchCompleted();
}

}  // namespace wordsky
