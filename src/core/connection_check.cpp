#include "core/connection_check.h"

#include "content/localization_key.h"
#include "core/languages.h"
#include "core/popup.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/world.h"
#include "net/value_text.h"

namespace wordsky {

void ConnectionCheck::configure(Properties& p, const std::vector<TemplateElement>&) {
    completedAchivementSound = p.string("completedAchivementSound", completedAchivementSound);
    incomingGameInviteSound = p.string("incomingGameInviteSound", incomingGameInviteSound);
}

void ConnectionCheck::start() {
    socket_ = &service<core::SocketIOComponent>();
    lang_ = &service<Languages>();
    if (Node* fx = world().findByName("SoundEffect"))
        audioSource_ = fx->getComponent<AudioSource>();
    core::SessionWideHandlers handlers;
    handlers.SocketDavetGeldi = [this](const net::SocketIOEvent& e) { SocketDavetGeldi(e); };
    handlers.SocketDavetBasarili = [this](const net::SocketIOEvent& e) { SocketDavetBasarili(e); };
    handlers.SocketDavetPopupTemizle = [this](const net::SocketIOEvent& e) {
        SocketDavetPopupTemizle(e);
    };
    handlers.SocketCheckConnectionResponse = [this](const net::SocketIOEvent& e) {
        SocketCheckConnectionResponse(e);
    };
    handlers.showRatePopup = [this](const net::SocketIOEvent& e) { showRatePopup(e); };
    handlers.completedAchivement = [this](const net::SocketIOEvent& e) { completedAchivement(e); };
    handlers.completedQuest = [this](const net::SocketIOEvent& e) { completedQuest(e); };
    socket_->setSessionWideHandlers(handlers);
    // Until the first scene switch only these four are registered.
    socket_->On("davetGeldi", *this, handlers.SocketDavetGeldi);
    socket_->On("davetBasarili", *this, handlers.SocketDavetBasarili);
    socket_->On("davetPopupTemizle", *this, handlers.SocketDavetPopupTemizle);
    socket_->On("checkConnectionResponse", *this, handlers.SocketCheckConnectionResponse);
    invokeRepeating([this] { checkConnection(); }, 2.0, 2.0);
    invokeRepeating([this] { checkConnection2(); }, 0.5, 0.5);
}

void ConnectionCheck::checkConnection() {
    const std::string& scene = world().currentSceneName();
    if (scene == scene::Splash || scene == scene::LoginAccounts || scene == scene::GameMulti)
        return;
    if (socket_->IsConnected()) {
        notConnectedPopUpShowed_ = false;
        socket_->Emit("checkConnection");
    }
}

void ConnectionCheck::SocketCheckConnectionResponse(const net::SocketIOEvent& e) {
    if (net::fieldText(e.data, "response") != "false") return;
    lang_->SceneLoad(scene::Splash);
}

void ConnectionCheck::checkConnection2() {
    const std::string& scene = world().currentSceneName();
    if (scene == scene::Splash || scene == scene::GameMulti) return;
    if (socket_->IsConnected() || notConnectedPopUpShowed_) return;
    notConnectedPopUpShowed_ = true;
    SmallPopup popup = openNotConnectedPopup(world());
    if (!popup.button1) return;
    if (auto* b = popup.button1->getComponent<Button>()) {
        b->onClick().addListener([this] { lang_->SceneLoad(scene::Splash); });
    }
}

void ConnectionCheck::showRatePopup(const net::SocketIOEvent& e) {
    (void)e;
    log().info("watchdog: rating prompt requested; the rating prompt is not built yet");
}

void ConnectionCheck::completedAchivement(const net::SocketIOEvent& e) {
    (void)e;
    log().info("watchdog: achievement completed; the completion banner is not built yet");
}

void ConnectionCheck::completedQuest(const net::SocketIOEvent& e) {
    (void)e;
    log().info("watchdog: quest completed; the completion banner is not built yet");
}

}  // namespace wordsky
