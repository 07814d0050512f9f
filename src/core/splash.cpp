#include "core/splash.h"

#include "content/localization_key.h"
#include "core/languages.h"
#include "core/popup.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/world.h"

namespace wordsky {
namespace {

AudioSource* player(World& world, const char* name) {
    Node* n = world.findByName(name);
    return n ? n->getComponent<AudioSource>() : nullptr;
}

void onClick(Node* buttonNode, std::function<void(Node&)> fn) {
    if (!buttonNode) return;
    if (auto* b = buttonNode->getComponent<Button>())
        b->onClick().addListener([buttonNode, fn] { fn(*buttonNode); });
}

}  // namespace

void Splash::configure(Properties& p, const std::vector<TemplateElement>&) {
    maxConnectTry = p.integer("maxConnectTry", maxConnectTry);
}

void Splash::start() {
    Prefs& prefs = world().prefs();
    if (AudioSource* fx = player(world(), "SoundEffect"))
        fx->setVolume(prefGet(prefs, pref::soundVolume, 1.0f));
    mainMusicSource_ = player(world(), "mainMusicSource");
    splashSound_ = player(world(), "splashSound");
    lang_ = &service<Languages>();
    socket_ = &service<core::SocketIOComponent>();
    prefSet(prefs, pref::activeVsPage, 0);
    // The target language is kept from one start to the next: resetting it here (to English)
    // undid every choice, since a change of it in the menu goes through this scene and the
    // next login would send the reset value to the server. A first run still starts at 0.
    if (prefGet(prefs, pref::privacyPolicy) != 1) {
        setFirstOpenSettings();
        privacyPolicyPopUpCreate();
    }
}

void Splash::update() {
    // A server that comes back while the popup waits for a tap must not leave the player stuck
    // here: the check goes on as "tryAgain" would.
    if (notConnectedPopup_ && socket_->IsConnected()) return retryConnection(notConnectedPopup_);
    // Without a splash player there is no animation to wait for.
    const bool animationEnded = !splashSound_ || splashSound_->mute();
    if (!animationEnded || goMainMenu || prefGet(world().prefs(), pref::privacyPolicy) != 1) return;
    goMainMenu = true;
    invoke([this] { isConnectedServer(); }, 0.5);
}

void Splash::setFirstOpenSettings() {
    lang_->setSystemLanguage();
    Prefs& prefs = world().prefs();
    prefSet(prefs, pref::targetLanguage, 0);
    prefSet(prefs, pref::soundVolume, 1.0f);
    prefSet(prefs, pref::musicVolume, 0.1f);
}

void Splash::privacyPolicyPopUpCreate() {
    PopupContent content;
    content.title = uiTextKey("privacyPolicyHead");
    content.text = uiTextKey("privacyPolicyDesc");
    content.button1 = uiTextKey("agree");
    content.button2 = uiTextKey("declined");
    content.showButton2 = true;
    SmallPopup popup = openSmallPopup(world(), content);
    onClick(popup.button1, [this](Node& e) { privacyPolicyYes(e); });
    onClick(popup.button2, [this](Node&) { privacyPolicyNo(); });
}

void Splash::privacyPolicyYes(Node& e) {
    if (Node* root = popupRootOfButton(e)) closePopup(*root);
    prefSet(world().prefs(), pref::privacyPolicy, 1);
    if (mainMusicSource_)
        mainMusicSource_->setVolume(prefGet(world().prefs(), pref::musicVolume, 0.5f));
}

void Splash::privacyPolicyNo() {
    log().info("splash: privacy policy declined; quitting");
    world().quit();
}

void Splash::isConnectedServer() {
    if (socket_->IsConnected()) {
        lang_->SceneLoad(scene::LoginAccounts);
        return;
    }
    if (connectCounter == maxConnectTry) {
        connectCounter = 0;
        notConnectedPopUpCreate();
        return;
    }
    ++connectCounter;
    invoke([this] { isConnectedServer(); }, 1.0);
}

void Splash::notConnectedPopUpCreate() {
    SmallPopup popup = openNotConnectedPopup(world());
    notConnectedPopup_ = popup.root;
    onClick(popup.button1, [this](Node& e) { tryConnectAgain(e); });
}

void Splash::tryConnectAgain(Node& e) {
    retryConnection(popupRootOfButton(e));
}

void Splash::retryConnection(Node* popup) {
    notConnectedPopup_ = nullptr;
    if (popup) closePopup(*popup);
    isConnectedServer();
}

}  // namespace wordsky
