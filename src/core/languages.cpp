#include "core/languages.h"

#include <nlohmann/json.hpp>

#include "content/language_index.h"
#include "core/localization_manager.h"
#include "core/popup.h"
#include "core/socket_io_component.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/world.h"

namespace wordsky {

Languages* findHub(World& world) {
    Node* node = world.findByTag("Language");
    if (!node) node = world.findByName("Language");
    return node ? node->getComponent<Languages>() : nullptr;
}

void Languages::configure(Properties& p, const std::vector<TemplateElement>&) {
    smallPopup_ = p.string("smallPopup", smallPopup_);
    mediumPopup_ = p.string("mediumPopup", mediumPopup_);
    largePopup_ = p.string("largePopup", largePopup_);
    ratePopup_ = p.string("ratePopup", ratePopup_);
    completionBanner_ = p.string("completionBanner", completionBanner_);
    targetFrameRate_ = p.integer("targetFrameRate", targetFrameRate_);
}

void Languages::awake() {
    if (Node* s = world().findByName("SocketIO"))
        socket_ = s->getComponent<core::SocketIOComponent>();
    // A close seen by the session client outside the splash screen goes through our switch.
    if (socket_) socket_->setSceneSwitch([this](const std::string& scene) { SceneLoad(scene); });
    world().device().setTargetFrameRate(targetFrameRate_);
    LocalizationManager* texts = LocalizationManager::instance();
    LocalizationTables* tables = nullptr;
    if (texts) {
        tables = &texts->tables();
    } else {
        log().warn("hub: no text service; every text shows its key");
        ownTables_ = std::make_unique<LocalizationTables>();
        tables = ownTables_.get();
    }
    prefsAdapter_ = std::make_unique<PrefsLanguageAdapter>(world().prefs());
    choice_ = std::make_unique<LanguageChoice>(
        *tables, *prefsAdapter_, deviceLanguageFromLocale(world().device().language()));
}

void Languages::start() {
    // Follow the device's own screen-sleep setting.
    world().device().setSleepTimeout(-2);
}

void Languages::SceneLoad(const std::string& sceneName) {
    if (socket_) socket_->SocketEventReset();
    world().clock().setTimeScale(1.0);
    world().loadScene(sceneName);
    trackEvent("3", {CreateEventData("scene", sceneName)});
}

std::string Languages::eventText(const Event& event) {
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

void Languages::trackEvent(const std::string& key, const std::vector<EventData>& datas) {
    const std::string text = eventText({key, datas});
    // Nothing is kept for later: with the session down the event is lost.
    if (socket_) socket_->Emit("playerEvent", {{"event", text}});
}

Node* Languages::notificationPopup(const std::string& Header, const std::string& Content,
                                   const std::string& Button) {
    PopupContent content;
    content.title = Header;
    content.text = Content;
    content.button1 = Button;
    SmallPopup popup = openSmallPopup(world(), content);
    if (!popup.root) return nullptr;
    if (auto* b = popup.button1 ? popup.button1->getComponent<wordsky::Button>() : nullptr) {
        Node* root = popup.root;
        b->onClick().addListener([root] { closePopup(*root); });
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

}  // namespace wordsky
