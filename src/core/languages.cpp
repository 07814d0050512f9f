/*
 * Acts as a shared service for language choice, popups, scene switches and tracking events.
 * awake() publishes the object and builds the language choice from the text tables and the
 * preferences, so the language calls are valid only after it. Tracking events are turned into text
 * at once and then either sent or queued, depending on whether the current connection is the one
 * on which a login was accepted. The login screen's call to trackingLoginAccepted() empties the
 * queue.
 */
#include "core/languages.h"

#include <nlohmann/json.hpp>

#include "content/language_index.h"
#include "content/success_rate.h"
#include "core/localization_manager.h"
#include "core/popup.h"
#include "core/scene_switch.h"
#include "core/socket_io_component.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/world.h"
#include "net/failure_answer.h"

namespace wordsky {

void Languages::configure(Properties& p, const std::vector<TemplateElement>&) {
    smallPopup_ = p.string("smallPopup", smallPopup_);
    mediumPopup_ = p.string("mediumPopup", mediumPopup_);
    largePopup_ = p.string("largePopup", largePopup_);
    ratePopup_ = p.string("ratePopup", ratePopup_);
    completionBanner_ = p.string("completionBanner", completionBanner_);
    targetFrameRate_ = p.integer("targetFrameRate", targetFrameRate_);
}

void Languages::awake() {
    world().services().provide(*this);
    world().device().setTargetFrameRate(targetFrameRate_);
    // The text service sits before the hub on the start-up object, so it is awake already.
    LocalizationTables& tables = service<LocalizationManager>().tables();
    // The adapter is created first because the choice is built from it. It is also declared
    // earlier in the class, so it is destroyed after the choice.
    prefsAdapter_ = std::make_unique<PrefsLanguageAdapter>(world().prefs());
    choice_ = std::make_unique<LanguageChoice>(
        tables, *prefsAdapter_, deviceLanguageFromLocale(world().device().language()));
}

void Languages::onDestroy() {
    world().services().withdraw(*this);
}

void Languages::start() {
    // Follow the device's own screen-sleep setting.
    world().device().setSleepTimeout(-2);
}

void Languages::SceneLoad(const std::string& sceneName) {
    switchScene(world(), sceneName);
}

std::string Languages::eventText(const Event& event) {
    // Starting from an explicit array makes an event without data give [] rather than null. The
    // ordered type keeps "key" ahead of "data": key "3" with the pair a, b gives
    // {'key':'3','data':[{'key':'a','value':'b'}]}.
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (const auto& d : event.data) {
        nlohmann::ordered_json pair;
        pair["key"] = d.key;
        pair["value"] = d.value;
        data.push_back(std::move(pair));
    }
    nlohmann::ordered_json doc;
    doc["key"] = event.key;
    doc["data"] = std::move(data);
    std::string text = doc.dump();
    std::replace(text.begin(), text.end(), '"', '\'');
    return text;
}

bool Languages::serverKnowsPlayer() const {
    const auto& session = service<core::SocketIOComponent>();
    // Comparing session ids makes a reconnect invalidate the login by itself: after a login on
    // session A, a connection with id B fails the test although nobody cleared `loginSid_`.
    return loginSid_ && session.IsConnected() && session.sid() == *loginSid_;
}

void Languages::trackEvent(const std::string& key, const std::vector<EventData>& datas) {
    std::string text = eventText({key, datas});
    if (serverKnowsPlayer()) {
        service<core::SocketIOComponent>().Emit("playerEvent", {{"event", text}});
        return;
    }
    // Equality is enough, because the queue grows by one per call and never passes the limit. The
    // 65th held event pushes out the first.
    if (heldEvents_.size() == kHeldTrackingEvents) {
        heldEvents_.pop_front();
        // The flag limits the warning to one line until the next accepted login resets it.
        if (!heldOverflowLogged_)
            log().warn("tracking: more than {} events before a login; the oldest are dropped",
                       kHeldTrackingEvents);
        heldOverflowLogged_ = true;
    }
    heldEvents_.push_back(std::move(text));
}

void Languages::trackingLoginAccepted() {
    loginSid_ = service<core::SocketIOComponent>().sid();
    heldOverflowLogged_ = false;
    // The condition is tested again for each event, so a connection lost midway leaves the rest
    // queued in order for the next login.
    while (!heldEvents_.empty() && serverKnowsPlayer()) {
        service<core::SocketIOComponent>().Emit("playerEvent", {{"event", heldEvents_.front()}});
        heldEvents_.pop_front();
    }
}

bool Languages::tellIfNotSaved(const std::string& response, std::function<void()> onButton) {
    if (response != net::kNotSaved) return false;
    notificationPopup("error", "notSavedDesc", "okay", std::move(onButton));
    return true;
}

Node* Languages::notificationPopup(const std::string& Header, const std::string& Content,
                                   const std::string& Button, std::function<void()> onButton) {
    PopupContent content;
    content.title = Header;
    content.text = Content;
    content.button1 = Button;
    SmallPopup popup = openSmallPopup(world(), content);
    if (!popup.root) return nullptr;
    // The type is qualified because the parameter `Button` hides it in this function.
    if (auto* b = popup.button1 ? popup.button1->getComponent<wordsky::Button>() : nullptr) {
        Node* root = popup.root;
        b->onClick().addListener([root, onButton = std::move(onButton)] {
            // The popup is closed before the callback runs, so a callback that opens another popup
            // or switches the scene does so after this one was told to close.
            closePopup(*root);
            if (onButton) onButton();
        });
    }
    return popup.root;
}

void Languages::setLanguage(int language) {
    choice_->setLanguage(language);
}
void Languages::setSystemLanguage() {
    choice_->setSystemLanguage();
}
void Languages::setLanguagePermanent(int language) {
    choice_->setLanguagePermanent(language);
}
int Languages::getLanguage() const {
    return choice_->getLanguage();
}
std::string Languages::GetText(const std::string& textName) const {
    return choice_->GetText(textName);
}
std::string Languages::getLanguageName(int language) const {
    return std::string(choice_->getLanguageName(language));
}

float Languages::basariOraniHesaplama(float dogruSayisi, float yanlisSayisi) {
    return successRate(dogruSayisi, yanlisSayisi);
}

}  // namespace wordsky
