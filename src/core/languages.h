#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/language_choice.h"
#include "core/pref_keys.h"
#include "engine/component.h"

namespace wordsky {

/// The hub (object and tag "Language"): the scene switch of the screens, tracking events,
/// the interface language choice, text lookup and the popup templates.
class Languages : public Component {
  public:
    static constexpr const char* kServiceName = "Languages (the hub)";
    /// One data pair of a tracking event.
    struct EventData {
        std::string key;
        std::string value;
    };
    /// A tracking event: its id and its ordered data pairs.
    struct Event {
        std::string key;
        std::vector<EventData> data;
    };

    std::string typeName() const override { return "Languages"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

    /// Switches screens: resets the session's handlers, sets the time scale to 1, loads
    /// `sceneName` and records tracking event "3" (see `switchScene`).
    void SceneLoad(const std::string& sceneName);

    /// Records the tracking event `key` with `datas`: it goes to the server as "playerEvent"
    /// when the server knows the player on the current connection. The server refuses
    /// tracking before a login, so until then (and after a reconnect, until the next login)
    /// the events are held in order, at most kHeldTrackingEvents of them (the oldest go
    /// first); they are held in memory only, so a quit before the login loses them.
    void trackEvent(const std::string& key, const std::vector<EventData>& datas);
    void trackEvent(const std::string& key) { trackEvent(key, {}); }
    /// The server accepted a login on the current connection (the login screen calls it): the
    /// held events go out in order, and later ones at once until the connection changes.
    void trackingLoginAccepted();
    /// Tracking events held for want of a login, oldest first.
    const std::deque<std::string>& heldTrackingEvents() const { return heldEvents_; }
    static constexpr std::size_t kHeldTrackingEvents = 64;
    static EventData CreateEventData(const std::string& key, const std::string& value) {
        return {key, value};
    }
    /// The "playerEvent" text of an event: its JSON with every double quote made single.
    static std::string eventText(const Event& event);

    /// A one-button message with three text keys; returns the popup's root. Its button
    /// closes it, then runs `onButton` when given.
    Node* notificationPopup(const std::string& Header, const std::string& Content,
                            const std::string& Button, std::function<void()> onButton = {});
    /// When `response` is the server's answer word for a request it could not store, tells
    /// the player so in a popup (whose button then runs `onButton`, when given) and returns
    /// true; false for every other answer.
    bool tellIfNotSaved(const std::string& response, std::function<void()> onButton = {});

    // Language choice.
    void setLanguage(int language);
    void setSystemLanguage();
    void setLanguagePermanent(int language);
    int getLanguage() const;
    /// The text of `textName`, "_" + key + "_" when missing.
    std::string GetText(const std::string& textName) const;
    std::string getLanguageName(int language) const;
    const LanguageChoice& choice() const { return *choice_; }

    /// The success rate of `dogruSayisi` right and `yanlisSayisi` wrong answers, in percent
    /// with one decimal (see `successRate`: single precision, halves to even).
    static float basariOraniHesaplama(float dogruSayisi, float yanlisSayisi);

    // Popup templates (prefab names under "Prefabs/").
    const std::string& smallPopup() const { return smallPopup_; }
    const std::string& mediumPopup() const { return mediumPopup_; }
    const std::string& largePopup() const { return largePopup_; }
    const std::string& ratePopup() const { return ratePopup_; }
    const std::string& completionBanner() const { return completionBanner_; }

  private:
    bool serverKnowsPlayer() const;

    std::unique_ptr<PrefsLanguageAdapter> prefsAdapter_;
    std::deque<std::string> heldEvents_;
    /// The session id of the connection on which the last login was accepted.
    std::optional<std::string> loginSid_;
    bool heldOverflowLogged_ = false;
    std::unique_ptr<LanguageChoice> choice_;
    std::string smallPopup_ = "Popups/SmallPopup";
    std::string mediumPopup_ = "Popups/MediumPopup";
    std::string largePopup_ = "Popups/LargePopup";
    std::string ratePopup_ = "Popups/RatePopup";
    std::string completionBanner_ = "Popups/CompletionBanner";
    int targetFrameRate_ = 100;
};

}  // namespace wordsky
