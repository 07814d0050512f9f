/*
 * Runs the login screen from the country lookup to the jump to the main menu. awake() fetches the
 * services and starts the lookup; its answer, or its failure, goes through loginLocalUserAuto()
 * and sendLogin() to emitLogin(), which keeps the event for a retry. The server's reply arrives in
 * SocketLoginResponse(), which clears the way to the menu, opens the new-player steps, shows a
 * popup or quits. Two shared values steer the end: progressNumber is the mark up to which update()
 * fills the bar, and readyToGoMainMenu must be true as well before the scene changes.
 */
#include "account/login_accounts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "account/nickname_rules.h"
#include "content/language_index.h"
#include "content/localization_key.h"
#include "core/game_events.h"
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
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "net/failure_answer.h"
#include "net/value_text.h"
#include "net/web_address.h"
#include "platform/firebase_functions.h"
#include "sdk/platform_services.h"

namespace wordsky {
namespace {

constexpr Color kGrey{0.25f, 0.25f, 0.25f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The early return is needed because substr() throws when it starts at npos. In " 42 " the first
// kept index is 1 and the last is 2, so 2 - 1 + 1 = 2 characters stay.
std::string trim(const std::string& s) {
    const char* space = " \t\r\n\f\v";
    const auto b = s.find_first_not_of(space);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

/// The JSON text of field `key` with every double quote made a space, trimmed: how the login
/// reads the player's id and name.
std::string spacedText(const std::optional<nlohmann::json>& data, const char* key) {
    if (!data || !data->is_object() || !data->contains(key)) return "";
    // dump() keeps the quotes of a JSON string and writes a number bare, so "42" and 42 both end
    // as 42.
    std::string text = (*data)[key].dump();
    std::replace(text.begin(), text.end(), '"', ' ');
    return trim(text);
}

std::string stringField(const nlohmann::json& object, const char* key) {
    // contains() is false for a value that is not an object, and reading an absent key of a const
    // object is undefined, so the test must come before the access.
    if (!object.contains(key) || !object[key].is_string()) return "";
    return object[key].get<std::string>();
}

void setColour(Node* node, Color colour) {
    if (!node) return;
    if (auto* g = node->getComponent<Graphic>()) g->setColor(colour);
}

void playState(Node* node, const char* state) {
    if (!node) return;
    if (auto* animator = node->getComponent<Animator>()) animator->play(state);
}

}  // namespace

void LoginAccounts::configure(Properties& p, const std::vector<TemplateElement>&) {
    // Each member's present value is handed in as the fallback, so an attribute left out of the
    // template keeps the default from the class.
    progressSpeed = p.number("progressSpeed", progressSpeed);
    progressNumber = p.number("progressNumber", progressNumber);
    countryApiKey_ = p.string("countryApiKey", countryApiKey_);
    gameHost_ = p.string("gameHost", gameHost_);
}

void LoginAccounts::registerOperations(OperationTable& t) {
    t.add("genderMale", [this] { genderMale(); });
    t.add("genderFemale", [this] { genderFemale(); });
    t.add("changeTargetLanguage", [this](int id) {
        // The range is tested here because changeTargetLanguage() itself stores any number, and
        // the second step refuses only negative ones and kUnlearnableLanguage.
        if (id < 0 || id >= kLanguageCount) {
            log().warn("LoginAccounts: changeTargetLanguage needs a language index 0 to 10, got {}",
                       id);
            return;
        }
        changeTargetLanguage(id);
    });
    t.add("firstLoginPopupNextButton", [this] { firstLoginPopupNextButton(); });
    t.add("secondLoginPopupNextButton", [this] { secondLoginPopupNextButton(); });
    t.add("loginFacebookBtn", [this] { loginFacebookBtn(); });
    t.add("updateAppBtn", [this] { updateAppBtn(); });
}

void LoginAccounts::bindNodes(const NodeBinder& nodes) {
    usernameInput_ = &nodes.require("usernameInput");
    genderMaleButton_ = &nodes.require("genderMaleButton");
    genderFemaleButton_ = &nodes.require("genderFemaleButton");
    progressBarFill_ = &nodes.require<Image>("progressBarFill");
    progressBarText_ = &nodes.require<Text>("progressBarText");
    FirstLoginStep1_ = &nodes.require("FirstLoginStep1");
    FirstLoginStep2_ = &nodes.require("FirstLoginStep2");
    // A child's position under languageFlags is its language index, so the template must list the
    // flags in that order. Clearing first keeps a second binding from appending the flags again.
    languageFlags_.clear();
    for (const auto& flag : nodes.require("languageFlags").children())
        languageFlags_.push_back(flag.get());
}

void LoginAccounts::awake() {
    deviceID = world().device().uniqueId();
    applicationVersion = world().device().applicationVersion();
    socket_ = &service<core::SocketIOComponent>();
    services_ = &service<sdk::PlatformServices>();
    lang_ = &service<Languages>();
    if (sdk::SocialLogin* social = services_->socialLogin()) {
        if (!social->isInitialized()) {
            // The provider outlives this screen, so its callbacks hold only lasting objects.
            World* w = &world();
            social->init(
                [social] {
                    // The callback carries no result, so isInitialized() is asked again to learn
                    // whether init() succeeded.
                    if (social->isInitialized()) social->activateApp();
                },
                [w](bool gameShown) { w->clock().setTimeScale(gameShown ? 1.0 : 0.0); });
        } else {
            social->activateApp();
        }
    }
    if (sdk::GameServicesSignIn* signIn = services_->gameServices()) signIn->activate();
    // This stays last: without a host it goes straight on to the login within the same call, which
    // needs deviceID, socket_ and services_ already set.
    startCountryLookup();
}

void LoginAccounts::start() {
    if (Node* music = world().findByName("mainMusicSource")) {
        if (auto* source = music->getComponent<AudioSource>()) {
            source->setVolume(prefGet(world().prefs(), pref::musicVolume));
            if (!source->isPlaying()) source->play();
        }
    }
    socket_->On("loginResponse", *this,
                [this](const net::SocketIOEvent& e) { SocketLoginResponse(e); });

    setColour(genderMaleButton_, kGrey);
    setColour(genderFemaleButton_, kGrey);
    // One of the two is chosen at random, so gender has left its initial 0 by the time the
    // nickname event carries it.
    if (world().random().range(0, 2) == 0) {
        genderMale();
    } else {
        genderFemale();
    }
    // Replaces the initial -1, so step 2 opens with a flag lit and its test for a negative choice
    // passes.
    changeTargetLanguage(0);
}

void LoginAccounts::update() {
    // The poll stands ahead of the early return below so that it also runs in frames where the bar
    // moves.
    http_.poll();
    float f = progressBarFill_->fillAmount();
    // The bar climbs to progressNumber and waits there until a later login stage raises it. The
    // last step may pass the mark: with a speed of 0.65 and a frame of 0.1 s, a fill of 0.69 under
    // a mark of 0.7 becomes 0.755. Only 1.0 is a hard limit, and the test for leaving relies on it
    // being reached exactly.
    if (f < 1.0f && f < progressNumber) {
        f = std::min(1.0f, f + progressSpeed * static_cast<float>(world().clock().deltaTime()));
        progressBarFill_->setFillAmount(f);
        progressBarText_->setText(progressText(f));
        return;
    }
    // The bar can be full before the player is ready, as during the new-player steps, or the other
    // way round, so both are tested. leaving_ keeps later frames from asking for the scene again.
    if (f >= 1.0f && readyToGoMainMenu && !leaving_) {
        leaving_ = true;
        lang_->SceneLoad(scene::MainMenu);
    }
}

// A fill of 0.125 gives 12.5 and so "12%", while 0.375 gives 37.5 and so "38%".
std::string LoginAccounts::progressText(float fill) {
    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    const auto percent = static_cast<long>(std::nearbyint(fill * 100.0f));
    return std::to_string(percent) + "%";
}

// ---- Country lookup and automatic login ----

std::string LoginAccounts::webHost() const {
    // A configured gameHost_ wins over the session's host. Trailing slashes are then removed
    // because the caller appends a path that begins with one. An empty result means there is
    // nowhere to send the lookup.
    std::string host =
        gameHost_.empty() ? (socket_ ? net::webBaseOf(socket_->url()) : "") : gameHost_;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

void LoginAccounts::startCountryLookup() {
    const std::string host = webHost();
    if (host.empty()) {
        log().warn("LoginAccounts: no game host for the country lookup");
        // An empty response goes to the usual handler, so the login continues without a lookup.
        onCountryLookup({});
        return;
    }
    net::HttpRequest request;
    request.method = "POST";
    // The key is encoded so that a character such as & in it cannot end the query value early.
    request.url = host + "/country.php?api_key=" + net::percentEncode(countryApiKey_);
    request.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
    lookupRequest_ =
        http_.send(std::move(request), [this](const net::HttpResponse& r) { onCountryLookup(r); });
}

void LoginAccounts::onCountryLookup(const net::HttpResponse& response) {
    lookupRequest_.reset();
    // The "None" location stands unless a usable answer replaces it. A failed lookup does not stop
    // the login: each path ends in loginLocalUserAuto().
    UserLocation location = UserLocation::none();
    if (response.ok()) {
        // With exceptions turned off, broken JSON yields a discarded value, for which is_object()
        // is false. get() can still throw when a field has the wrong type, hence the catch. A
        // field that is merely absent does not throw and becomes an empty text, not "None".
        const auto json = nlohmann::json::parse(response.body, nullptr, false);
        try {
            if (json.is_object()) location = json.get<UserLocation>();
        } catch (const nlohmann::json::exception&) {
            location = UserLocation::none();
        }
        if (!json.is_object())
            log().warn("LoginAccounts: the country lookup answered no JSON object");
    } else {
        log().warn("LoginAccounts: country lookup failed (status {}{}{})", response.status,
                   response.error.empty() ? "" : ", ", response.error);
    }
    loginLocalUserAuto(location);
}

void LoginAccounts::loginLocalUserAuto(const UserLocation& location) {
    // The marks follow the stages: 0.8 while the game services are asked, 0.9 once their answer is
    // known or not needed, and 1.0 when the server replies.
    progressNumber = 0.8f;
    Prefs& prefs = world().prefs();
    // This also runs from the authenticate() callback, which may come after this method has
    // returned, so location is captured by copy. The stored "guest" makes later logins skip
    // authenticate() for as long as that preference stays.
    auto loginAsGuest = [this, location] {
        prefSet(world().prefs(), pref::socialLocalUserIsGuest, "guest");
        sendLogin(location, "", "", "");
    };
    sdk::GameServicesSignIn* signIn = services_->gameServices();
    if (prefGet(prefs, pref::socialLocalUserIsGuest) == "guest" || !signIn) {
        progressNumber = 0.9f;
        loginAsGuest();
        return;
    }
    signIn->authenticate(
        guarded([this, location, loginAsGuest](bool success, const sdk::GameServicesUser& user) {
            progressNumber = 0.9f;
            if (!success) {
                loginAsGuest();
                return;
            }
            // The flag is stored and sent as text; a guest's login carries an empty text here
            // instead.
            const std::string underage = user.underage ? "True" : "False";
            Prefs& p = world().prefs();
            prefSet(p, pref::socialLocalUserId, user.id);
            prefSet(p, pref::socialLocalUserUsername, user.userName);
            prefSet(p, pref::socialLocalUserUnderage, underage);
            sendLogin(location, user.id, user.userName, underage);
        }));
}

void LoginAccounts::sendLogin(const UserLocation& location, const std::string& id,
                              const std::string& username, const std::string& underage) {
    // The languages are read at the moment of sending. A retry repeats the kept event, with the
    // values it had then.
    const Prefs& prefs = world().prefs();
    emitLogin(core::events::login({
        .deviceId = deviceID,
        .applicationVersion = applicationVersion,
        .accountId = id,
        .accountName = username,
        .underage = underage,
        .nativeLanguage = prefGet(prefs, pref::nativeLanguage),
        .targetLanguage = prefGet(prefs, pref::targetLanguage),
        .place = core::events::LoginPlace{location.country_code, location.state, location.ip},
    }));
}

void LoginAccounts::emitLogin(net::SocketIOEvent login) {
    // Emit() must come before the move, which takes the event's content away. The social login
    // passes here too, so a retry repeats whichever login was sent last.
    socket_->Emit(login);
    lastLogin_ = std::move(login);
}

// ---- Login replies ----

void LoginAccounts::storeUserIdAndName(const net::SocketIOEvent& e) {
    prefSet(world().prefs(), pref::userID, spacedText(e.data, "userID"));
    prefSet(world().prefs(), pref::userName, spacedText(e.data, "username"));
}

void LoginAccounts::sendPushToken() {
    service<FirebaseFunctions>().saveTokenToServer();
}

void LoginAccounts::SocketLoginResponse(const net::SocketIOEvent& e) {
    // The flag is copied before it is cleared, because kNotSaved can answer either a nickname or a
    // login and the branch below must tell them apart. Clearing it lets the nickname button send
    // again.
    const bool nicknamePending = newUserButtonClicked;
    newUserButtonClicked = false;
    // A reply lets the bar run to its end. When a login was not saved, the mark goes back to 0.9
    // within this same call, before update() can move the bar.
    progressNumber = 1.0f;
    // A reply without this field becomes an empty text, matches no accepted answer and ends in the
    // quit at the bottom.
    const std::string response = net::fieldText(e.data, "response").value_or("");
    // From these answers on the server knows the player, and takes the tracking held so far.
    if (response == "true" || response == "trueButNew" || response == "goMainMenu")
        lang_->trackingLoginAccepted();
    if (response == "true") {
        storeUserIdAndName(e);
        prefSet(world().prefs(), pref::characterName,
                net::fieldText(e.data, "character").value_or(""));
        sendPushToken();
        readyToGoMainMenu = true;
        lang_->trackEvent("1");
        return;
    }
    // readyToGoMainMenu is not set here: the bar fills, but the screen waits for
    // secondLoginPopupNextButton().
    if (response == "trueButNew") {
        storeUserIdAndName(e);
        // A server that names the new player's starting character lets the first menu show
        // its portrait; without it the portrait stays empty until the next login.
        if (auto character = net::fieldText(e.data, "character"))
            prefSet(world().prefs(), pref::characterName, *character);
        sendPushToken();
        // The reply's name was stored above, so the field opens with the name the server gave.
        if (usernameInput_) {
            if (auto* field = usernameInput_->getComponent<InputField>())
                field->setText(prefGet(world().prefs(), pref::userName));
        }
        playState(FirstLoginStep1_, "OpenPopup");
        return;
    }
    if (response == "goMainMenu") {
        prefSet(world().prefs(), pref::characterName,
                net::fieldText(e.data, "character").value_or(""));
        readyToGoMainMenu = true;
        return;
    }
    // The bar may fill behind the popup, but nothing here sets readyToGoMainMenu, so the screen
    // stays.
    if (response == "versionOutdate") {
        appUpdatePopup();
        return;
    }
    if (response == "alreadyNickname") {
        lang_->notificationPopup("alreadyNicknameHead", "alreadyNicknameDesc", "okay");
        // Brings step 1 back through NewPlayerSteps; the flag cleared above allows another
        // attempt.
        nicknameRefused_.invoke();
        return;
    }
    // The new player's nickname could not be stored: said so, and step 1 is there to try again.
    // The login itself could not be stored: the bar waits while the player is told, and the
    // popup's button sends the login again.
    if (response == net::kNotSaved) {
        if (nicknamePending) {
            lang_->tellIfNotSaved(response);
            nicknameRefused_.invoke();
        } else {
            progressNumber = 0.9f;
            // The retry emits directly because lastLogin_ already holds the event.
            lang_->tellIfNotSaved(response, guarded([this] {
                                      if (lastLogin_) socket_->Emit(*lastLogin_);
                                  }));
        }
        return;
    }
    log().error("LoginAccounts: login refused (\"{}\"); quitting", response);
    world().quit();
}

// ---- New-player steps ----

void LoginAccounts::firstLoginPopupNextButton() {
    auto* field = usernameInput_ ? usernameInput_->getComponent<InputField>() : nullptr;
    // Without an input field the name is empty and is refused as too short.
    const std::string nickname = field ? field->text() : "";
    switch (checkNickname(nickname)) {
        case NicknameCheck::Accepted:
            break;
        case NicknameCheck::TooShort:
            lang_->notificationPopup("invalidNicknameHead", "invalidNicknameDesc", "okay");
            return;
        case NicknameCheck::RefusedCharacters:
            lang_->notificationPopup("invalidNicknameHead", "invalidNicknameCharactersDesc",
                                     "okay");
            return;
    }
    // A nickname on its way blocks a second press until a "loginResponse" clears the flag. It is
    // set only after the checks, so a name refused on this screen does not block the button.
    if (newUserButtonClicked) return;
    newUserButtonClicked = true;
    prefSet(world().prefs(), pref::userName, nickname);
    socket_->Emit(core::events::newUserPopup(nickname, gender));
    // NewPlayerSteps moves on to step 2 at this signal, without waiting for the server's verdict.
    nicknameSent_.invoke();
}

void LoginAccounts::secondLoginPopupNextButton() {
    if (selectedTargetLanguage < 0) {
        lang_->notificationPopup("selectTargetLanguageHead", "selectTargetLanguageDesc", "okay");
        return;
    }
    if (selectedTargetLanguage == kUnlearnableLanguage) {
        // The server refuses it as a target language; storing it would make the game play a
        // language the server never counts.
        lang_->notificationPopup("error", "languageNotAvailable", "okay");
        return;
    }
    prefSet(world().prefs(), pref::targetLanguage, selectedTargetLanguage);
    socket_->Emit(core::events::changeTargetLanguage(selectedTargetLanguage));
    // Nothing waits for an answer to the language event: update() leaves as soon as the bar is
    // full.
    readyToGoMainMenu = true;
}

void LoginAccounts::genderMale() {
    // The nickname event sends 1 for male and 2 for female. Both handlers recolour both buttons,
    // so one is lit at a time.
    gender = 1;
    setColour(genderMaleButton_, kWhite);
    setColour(genderFemaleButton_, kGrey);
}

void LoginAccounts::genderFemale() {
    gender = 2;
    setColour(genderFemaleButton_, kWhite);
    setColour(genderMaleButton_, kGrey);
}

void LoginAccounts::changeTargetLanguage(int language_id) {
    selectedTargetLanguage = language_id;
    // All flags turn grey first so that the earlier choice loses its highlight. The index test
    // keeps a template with fewer flags from being read past its end. The choice is held in memory
    // until secondLoginPopupNextButton() stores and sends it.
    for (Node* flag : languageFlags_) setColour(flag, kGrey);
    if (language_id >= 0 && static_cast<std::size_t>(language_id) < languageFlags_.size()) {
        setColour(languageFlags_[static_cast<std::size_t>(language_id)], kWhite);
    }
}

// ---- Social login and the store ----

void LoginAccounts::loginFacebookBtn() {
    sdk::SocialLogin* social = services_->socialLogin();
    if (!social) {
        log().warn("LoginAccounts: no social login on this platform");
        return;
    }
    // The login goes out only after two answers in a row, the permission and then the profile. A
    // cancelled dialog ends quietly, while a failure is logged.
    social->logInWithReadPermissions(
        {"public_profile", "email"}, guarded([this, social](const sdk::SocialLoginResult& r) {
            if (r.outcome == sdk::SocialLoginOutcome::Cancelled) return;
            if (r.outcome != sdk::SocialLoginOutcome::SignedIn) {
                log().warn("LoginAccounts: social login failed: {}", r.error);
                return;
            }
            social->graphRequest(
                "me?fields=id,first_name,last_name,email,gender",
                guarded([this](const std::optional<nlohmann::json>& profile) {
                    if (!profile) {
                        log().warn("LoginAccounts: the social profile could not be read");
                        return;
                    }
                    // Profile fields that are absent, such as an email that was not shared, go out
                    // as empty texts.
                    emitLogin(net::SocketIOEvent{
                        "fbLogin",
                        nlohmann::json{{"fb_id", stringField(*profile, "id")},
                                       {"fb_first_name", stringField(*profile, "first_name")},
                                       {"fb_last_name", stringField(*profile, "last_name")},
                                       {"fb_email", stringField(*profile, "email")},
                                       {"deviceID", deviceID}}});
                }));
        }));
}

void LoginAccounts::updateAppBtn() {
    sdk::StorePage* store = services_ ? services_->storePage() : nullptr;
    if (!store) {
        log().warn("LoginAccounts: no store on this platform");
        return;
    }
    // A desktop has no store: the remote configuration names its download page.
    store->openStorePage(service<FirebaseFunctions>().remoteConfig());
}

void LoginAccounts::appUpdatePopup() {
    PopupContent content;
    content.title = uiTextKey("needGameUpdateHead");
    content.text = uiTextKey("needGameUpdateDesc");
    content.button1 = uiTextKey("okay");
    SmallPopup popup = openSmallPopup(world(), content);
    if (!popup.button1) return;
    // The button leads to the store through the same method as the template's own "updateAppBtn"
    // operation.
    if (auto* button = popup.button1->getComponent<Button>())
        button->onClick().addListener([this] { updateAppBtn(); });
}

}  // namespace wordsky
