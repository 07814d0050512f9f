/*
 * Two repeating timers watch the session, one asking the server and one testing the local socket,
 * and both lead to a switch to the splash scene: the first when the server answers "false", the
 * second when the player presses the popup's button. The timers share one flag, which the fast one
 * sets when it reports a loss and the slow one clears once it sees a connection. start() has to
 * run before anything else, because it fills the service pointers that timers and handlers use
 * without a test. The same object also turns server pushes about ratings, achievements and quests
 * into overlays on the current screen.
 */
#include "core/connection_check.h"

#include "content/localization_key.h"
#include "core/completion_banner.h"
#include "core/languages.h"
#include "core/popup.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/world.h"
#include "net/value_text.h"

namespace wordsky {

// Each field is passed as its own fallback, so a property the template leaves out keeps the
// default from the class.
void ConnectionCheck::configure(Properties& p, const std::vector<TemplateElement>&) {
    completedAchivementSound = p.string("completedAchivementSound", completedAchivementSound);
    incomingGameInviteSound = p.string("incomingGameInviteSound", incomingGameInviteSound);
}

void ConnectionCheck::start() {
    socket_ = &service<core::SocketIOComponent>();
    lang_ = &service<Languages>();
    // The lookup happens once. Without such a node, or without an AudioSource on it, the pointer
    // stays null and the popups appear silently, which is why each play call tests it.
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
    // The table is not moved here, because its members are used again for the registrations below.
    socket_->setSessionWideHandlers(handlers);
    // Until the first scene switch only these four are registered.
    socket_->On("davetGeldi", *this, handlers.SocketDavetGeldi);
    socket_->On("davetBasarili", *this, handlers.SocketDavetBasarili);
    socket_->On("davetPopupTemizle", *this, handlers.SocketDavetPopupTemizle);
    socket_->On("checkConnectionResponse", *this, handlers.SocketCheckConnectionResponse);
    // The timers start last, since their callbacks dereference `socket_` and `lang_`.
    invokeRepeating([this] { checkConnection(); }, 2.0, 2.0);
    invokeRepeating([this] { checkConnection2(); }, 0.5, 0.5);
}

// The early return also skips the flag reset, so a loss already reported stays marked while one of
// these three scenes is open. The flag clears on the first tick in another scene with the socket
// connected.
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
    // The field is optional, and a missing one compares unequal to "false". An answer without
    // "response" therefore changes nothing; only an explicit "false" leaves the scene.
    if (net::fieldText(e.data, "response") != "false") return;
    lang_->SceneLoad(scene::Splash);
}

void ConnectionCheck::checkConnection2() {
    const std::string& scene = world().currentSceneName();
    if (scene == scene::Splash || scene == scene::GameMulti) return;
    if (socket_->IsConnected() || notConnectedPopUpShowed_) return;
    // Set before the popup is opened and whatever comes of it, so there is one attempt per loss.
    // With the socket down for 3 s, about six ticks pass here but only the first opens a popup.
    notConnectedPopUpShowed_ = true;
    SmallPopup popup = openNotConnectedPopup(world());
    if (!popup.button1) return;
    if (auto* b = popup.button1->getComponent<Button>()) {
        b->onClick().addListener([this] { lang_->SceneLoad(scene::Splash); });
    }
}

void ConnectionCheck::showRatePopup(const net::SocketIOEvent& e) {
    (void)e;
    Node* parent = popupParent(world());
    if (!parent) {
        log().warn("watchdog: no canvas for the rating prompt");
        return;
    }
    Node* popup = world().instantiate(lang_->ratePopup(), *parent);
    if (!popup) return;
    popup->scale = {1.0f, 1.0f, 1.0f};
    // Anchors on opposite corners with zero offset and zero size delta stretch the popup over its
    // whole parent, whatever the canvas size.
    popup->hasRect = true;
    popup->rect.anchorMin = {0.0f, 0.0f};
    popup->rect.anchorMax = {1.0f, 1.0f};
    popup->rect.anchoredPosition = {0.0f, 0.0f};
    popup->rect.sizeDelta = {0.0f, 0.0f};
    if (auto* animator = popup->getComponent<Animator>()) animator->play("OpenPopup");
    if (audioSource_) audioSource_->playOneShot(incomingGameInviteSound);
}

namespace {

/// Entry `language` of the text list `key`, read as JSON (not cleaned); "" and a line when the
/// list lacks it.
std::string localizedEntry(const net::SocketIOEvent& e, const char* key, int language) {
    // The key is tested first because reading a missing key through a const JSON object is
    // undefined.
    const nlohmann::json* list = e.data && e.data->contains(key) ? &(*e.data)[key] : nullptr;
    // With a list of three strings, language 2 gives the last one, while 3, -1 or an entry that is
    // not a string falls through to the warning and "".
    if (list && list->is_array() && language >= 0 &&
        static_cast<std::size_t>(language) < list->size() && (*list)[language].is_string()) {
        return (*list)[language].get<std::string>();
    }
    log().warn("watchdog: \"{}\" has no \"{}\" text for language {}", e.name, key, language);
    return "";
}

}  // namespace

void ConnectionCheck::completedAchivement(const net::SocketIOEvent& e) {
    const int language = prefGet(world().prefs(), pref::nativeLanguage);
    const std::string order = net::fieldText(e.data, "target_order").value_or("");
    const std::string target = net::fieldText(e.data, "target_value").value_or("");
    const std::string icon = net::fieldText(e.data, "target_icon").value_or("");
    const std::string title = localizedEntry(e, "target_name", language);
    // A picture number that does not read shows the banner without its picture.
    int picture = -1;
    if (auto number = net::parseInt32(order)) picture = *number;
    // The result is not checked, so the sound below plays even when no banner could be shown.
    showCompletionBanner(world(), completionBannerText(title, lang_->GetText("success"), target),
                         achievementSheetPicture(world().resources(), icon, picture));
    if (audioSource_) audioSource_->playOneShot(completedAchivementSound);
}

void ConnectionCheck::completedQuest(const net::SocketIOEvent& e) {
    const int language = prefGet(world().prefs(), pref::nativeLanguage);
    const std::string target = net::fieldText(e.data, "target_value").value_or("");
    const std::string icon = net::fieldText(e.data, "quest_icon").value_or("");
    std::string title = localizedEntry(e, "quest_name", language);
    // The placeholder is filled before the banner text is built: "Win {value} games" with target
    // "20" becomes "Win 20 games". A target that does not parse as an integer leaves the title as
    // it came.
    if (auto value = net::parseInt32(target)) title = replaceValue(title, *value);
    showCompletionBanner(world(), completionBannerText(title, lang_->GetText("success"), target),
                         questPicture(icon));
    if (audioSource_) audioSource_->playOneShot(completedAchivementSound);
}

}  // namespace wordsky
