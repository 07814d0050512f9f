#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "login_test_support.h"
#include "platform/firebase_functions.h"
#include "sdk/scripted_remote_config.h"

namespace wordsky::test {
namespace {

const char* kTurkey =
    R"({"ip":"85.1.2.3","city":"Izmir","state":"Izmir","country":"Turkey","country_code":"TR",
                          "continent":"Asia","continent_code":"AS"})";

using Login = LoginFixture;

// The account's name, id and underage flag travel as strings, as do the integer preferences: a
// native language stored as 2 is sent as "2". The location comes from the lookup's reply, so the
// login can only go out after that reply.
TEST_F(Login, ASignedInAccountLogsInWithItsIdNameAndLocation) {
    account = sdk::GameServicesUser{"g-1001", "Ada", true};
    country.answer(200, kTurkey);
    boot([](Prefs& p) { prefSet(p, pref::nativeLanguage, 2); });
    const auto login = waitEmitted("login");
    EXPECT_EQ(login["id"], "g-1001");
    EXPECT_EQ(login["username"], "Ada");
    EXPECT_EQ(login["underage"], "True");
    EXPECT_EQ(login["google_or_apple"], "GOOGLE");
    EXPECT_EQ(login["nativeLanguage"], "2");
    EXPECT_EQ(login["country_code"], "TR");
    EXPECT_EQ(login["state"], "Izmir");
    EXPECT_EQ(login["ip"], "85.1.2.3");
    EXPECT_EQ(login["deviceID"], h->world().device().uniqueId());
    EXPECT_EQ(login["applicationVersion"], h->world().device().applicationVersion());
    EXPECT_EQ(prefGet(prefs(), pref::socialLocalUserId), "g-1001");
    EXPECT_EQ(prefGet(prefs(), pref::socialLocalUserUnderage), "True");
    // "-1" marks a signed-in player; the next test shows "guest" stored in the same preference
    // after a failed sign-in.
    EXPECT_EQ(prefGet(prefs(), pref::socialLocalUserIsGuest), "-1");
    // The space after the key ends the request target, so a longer query string would not match.
    EXPECT_NE(country.lastRequest().find("POST /country.php?api_key=wordsky-local "),
              std::string::npos);
    EXPECT_NE(country.lastRequest().find("Content-Type: application/json; charset=UTF-8"),
              std::string::npos);
}

// No account is set for the first start, so the sign-in fails and the guest mark is stored. That
// mark must outlive the restart and win over an account that appears later.
TEST_F(Login, AFailedSignInMakesTheDeviceAGuestThatNeverAsksAgain) {
    country.answer(200, kTurkey);
    boot();
    auto login = waitEmitted("login");
    EXPECT_EQ(signIn->authenticationRequests(), 1);
    EXPECT_EQ(prefGet(prefs(), pref::socialLocalUserIsGuest), "guest");
    for (const char* field : {"id", "username", "underage"}) EXPECT_EQ(login[field], "") << field;

    // The next start, now with an account on the device: still a guest, nothing asked.
    account = sdk::GameServicesUser{"g-2", "Bo", false};
    boot();
    login = waitEmitted("login");
    // The count is 0 after the earlier 1, so it starts afresh with each boot() while the
    // preferences are kept.
    EXPECT_EQ(signIn->authenticationRequests(), 0);
    for (const char* field : {"id", "username", "underage"}) EXPECT_EQ(login[field], "") << field;
}

TEST_F(Login, EveryFailedLookupLogsInWithNoneForTheLocation) {
    struct Case {
        const char* what;
        int status;
        const char* body;
    };
    // Each case fails at a different stage: the status, the parsing, the top-level type (valid
    // JSON but no object) and a field's type (a number where the address should be text). All must
    // end in the same "None" values, and none may hold the login back.
    for (const Case& c :
         {Case{"refused key", 403, "forbidden"}, Case{"not JSON", 200, "<html>"},
          Case{"an array", 200, "[1,2]"}, Case{"a wrong field type", 200, R"({"ip": 7})"}}) {
        SCOPED_TRACE(c.what);
        country.answer(c.status, c.body);
        boot();
        const auto login = waitEmitted("login");
        EXPECT_EQ(login["country_code"], "None");
        EXPECT_EQ(login["state"], "None");
        EXPECT_EQ(login["ip"], "None");
    }
}

// Here the connection itself fails, so there is no status or body to judge. The lookup server is
// never given an answer, because gameHost points elsewhere.
TEST_F(Login, ANoHostAtAllStillLogsIn) {
    gameHost = "http://127.0.0.1:1";  // nothing listens on port 1
    boot();
    EXPECT_EQ(waitEmitted("login")["country_code"], "None");
}

// No answer is set before boot(), so the lookup server holds the request and the login stays
// unsent. Three seconds would be ample to fill the bar, so 70% shows a stop and not a bar still on
// its way.
TEST_F(Login, TheBarStopsAt70WhileTheLookupIsPendingAndTheSceneWaitsForAFullBar) {
    boot();
    h->advance(3.0);
    EXPECT_EQ(text("progressBarText"), "70%");
    EXPECT_TRUE(login().lookupPending());
    EXPECT_EQ(server().countEmitted("login"), 0);

    country.answer(200, kTurkey);
    waitEmitted("login");
    h->advance(1.0);
    const float held =
        h->world().findByName("progressBarFill")->getComponent<Image>()->fillAmount();
    EXPECT_GE(held, 0.9f) << "the sign-in answered: up to 90 %";
    // The fill grows by progressSpeed times the frame time, so the frame that reaches 0.9 can pass
    // it by less than one such step. The extra 1e-4 allows for float rounding.
    EXPECT_LT(held, 0.9f + login().progressSpeed * harness::SceneHarness::kFrame + 1e-4f)
        << "and no further";
    server().push(
        "loginResponse",
        nlohmann::json{
            {"response", "true"}, {"userID", "7"}, {"username", "Owl"}, {"character", "Fox"}});
    ASSERT_TRUE(runUntil([&] { return login().readyToGoMainMenu; }));
    // From 90 % the bar needs about 0.15 s more; the scene changes only once it is full.
    int framesBeforeLeaving = 0;
    // At a speed of 0.65 per second the missing 0.1 takes 0.1 / 0.65, about 0.15 s. The limit of
    // 60 frames ends the loop should the scene never change.
    while (h->world().currentSceneName() == "LoginAccounts" && framesBeforeLeaving < 60) {
        // Read before the step, since the step may replace the scene and its label with it.
        const std::string shown = text("progressBarText");
        h->step();
        if (h->world().currentSceneName() == "MainMenu") {
            EXPECT_EQ(shown, "100%") << "the scene changed before the bar was full";
        }
        ++framesBeforeLeaving;
    }
    // A scene change straight after the reply would leave this count at 1, so more than three
    // frames shows that the bar was waited for.
    EXPECT_GT(framesBeforeLeaving, 3);
    EXPECT_EQ(h->world().currentSceneName(), "MainMenu");
}

TEST_F(Login, AnAcceptedLoginStoresTrimmedNamesSendsThePushTokenAndTracks) {
    country.answer(200, kTurkey);
    boot();
    waitEmitted("login");
    // The push token arrives on its own schedule. It must be stored before the reply, because the
    // test expects the accepted login to send it.
    runUntil([&] { return !prefGet(prefs(), pref::fcmToken).empty(); });
    const std::string token = prefGet(prefs(), pref::fcmToken);
    ASSERT_FALSE(token.empty());
    // Forgets the events sent so far, so the waits below count only what the reply sets off.
    server().clearEmitted();
    reply({{"response", "true"},
           {"userID", "  u-42 "},
           {"username", "  Night Owl  "},
           {"character", "Panda"}});
    // The spaces around the id and name are trimmed, but the one inside "Night Owl" stays.
    EXPECT_EQ(prefGet(prefs(), pref::userID), "u-42");
    EXPECT_EQ(prefGet(prefs(), pref::userName), "Night Owl");
    EXPECT_EQ(prefGet(prefs(), pref::characterName), "Panda");
    EXPECT_EQ(waitEmitted("myFCMToken")["fcmToken"], token);
    // After the screen's own event, held until now.
    EXPECT_EQ(waitEmitted("playerEvent", 2)["event"], "{'key':'1','data':[]}");
    h->advance(2.0);  // a bar from empty takes 1 / 0.65 s
    EXPECT_EQ(h->world().currentSceneName(), "MainMenu");
}

// Events tracked before the login is answered are held back, then released in the order they were
// made. A plain "true" adds the logged-in event after the held screen event; a new player or
// "goMainMenu" releases the screen event alone; an outdated version releases nothing.
TEST_F(Login, TrackingWaitsForTheServerToKnowThePlayerAndThenGoesOutInOrder) {
    const std::string loginScreen = "{'key':'3','data':[{'key':'scene','value':'LoginAccounts'}]}";
    const std::string loggedIn = "{'key':'1','data':[]}";
    struct Case {
        nlohmann::json reply;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {{{"response", "true"}, {"userID", "7"}, {"username", "Owl"}, {"character", "Fox"}},
         {loginScreen, loggedIn}},
        {{{"response", "trueButNew"}, {"userID", "8"}, {"username", ""}}, {loginScreen}},
        {{{"response", "goMainMenu"}, {"character", "Fox"}}, {loginScreen}},
        {{{"response", "versionOutdate"}}, {}},
    };
    country.answer(200, kTurkey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        boot();
        waitEmitted("login");
        // Gives an event sent too early the time to arrive, so that the count of 0 means
        // something.
        h->advance(0.2);
        EXPECT_EQ(server().countEmitted("playerEvent"), 0) << "the server refuses it before login";
        reply(c.reply);
        if (!c.sent.empty()) waitEmitted("playerEvent", static_cast<int>(c.sent.size()));
        // The wait above ends once the expected number has arrived; this pause lets a surplus
        // event show up and fail the comparison.
        h->advance(0.2);
        std::vector<std::string> sent;
        for (const auto& e : server().emitted()) {
            if (e.name == "playerEvent") sent.push_back((*e.data)["event"].get<std::string>());
        }
        EXPECT_EQ(sent, c.sent);
    }
}

// The stored integer 5 is sent as the string "5", and logging in must leave the preference as it
// was.
TEST_F(Login, TheTargetLanguageChosenBeforeIsSentAgainAfterARestart) {
    country.answer(200, kTurkey);
    boot([](Prefs& p) { prefSet(p, pref::targetLanguage, 5); });
    EXPECT_EQ(waitEmitted("login")["targetLanguage"], "5");
    EXPECT_EQ(prefGet(prefs(), pref::targetLanguage), 5);
}

// Brings the screen to the state after a "trueButNew" reply, with the nickname step open and a
// social profile ready for the tests that sign in that way. The profile and the lookup answer are
// set before boot() so that they are in place when the screen starts.
struct NewPlayer : LoginFixture {
    void SetUp() override {
        socialProfile = nlohmann::json{{"id", "s-77"},
                                       {"first_name", "Grace"},
                                       {"last_name", "Hopper"},
                                       {"email", "g@example.org"}};
        country.answer(200, kTurkey);
        boot();
        // Taken right after boot(), because waiting for the login below already uses up time.
        openedAt = h->world().clock().unscaledTime();
        waitEmitted("login");
        reply({{"response", "trueButNew"},
               {"userID", "u-9"},
               {"username", "Guest123"},
               {"character", "Fox"}});
        // Lets the popup's opening run before a test looks at it.
        h->advance(0.5);
    }
    InputField& nickname() {
        return *h->world().findByName("usernameInput")->getComponent<InputField>();
    }
    std::string stepState(const char* step) {
        return h->world().findByName(step)->getComponent<Animator>()->currentState();
    }
    Color colourOf(Node* n) { return n->getComponent<Graphic>()->color(); }
    /// When the login screen opened, in unscaled seconds.
    double openedAt = 0;
};

TEST_F(NewPlayer, ASocialAccountCanStillSignInWhileTheNicknameStepIsOpen) {
    // Moves to two seconds after the screen opened, however long SetUp took: if 0.7 s have passed,
    // it advances 1.3 s.
    h->advance(openedAt + 2.0 - h->world().clock().unscaledTime());
    ASSERT_EQ(stepState("FirstLoginStep1"), "OpenPopup");
    ASSERT_TRUE(h->showsText("NICKNAME"));
    // Through the pointer dispatch: the step's dim takes any tap on a button it covers.
    ASSERT_EQ(h->actions().tapText("Sign in with a social account"), "");
    const auto sent = waitEmitted("fbLogin");
    EXPECT_EQ(sent["fb_id"], "s-77");
    // The social sign-in takes the place of the nickname step, so no nickname may have been sent.
    // The "true" reply then leads to the menu with the name the server gave.
    EXPECT_EQ(server().countEmitted("newUserPopup"), 0);
    reply({{"response", "true"},
           {"userID", "u-77"},
           {"username", "Gracehopper"},
           {"character", "Fox"}});
    EXPECT_EQ(prefGet(prefs(), pref::userName), "Gracehopper");
    h->advance(2.0);
    EXPECT_EQ(h->world().currentSceneName(), "MainMenu");
}

TEST_F(NewPlayer, StepOneOpensWithTheOfferedNameAndAGenderChosen) {
    EXPECT_EQ(stepState("FirstLoginStep1"), "OpenPopup");
    EXPECT_EQ(nickname().text(), "Guest123");
    EXPECT_EQ(prefGet(h->prefs(), pref::characterName), "Fox") << "for the first menu's portrait";
    EXPECT_TRUE(h->showsText("NICKNAME"));
    // Either gender may be preselected, so only the range is checked here. The presses below fix
    // the values: 2 for female and 1 for male, with the chosen button white and the other one
    // darkened to a quarter.
    EXPECT_TRUE(login().gender == 1 || login().gender == 2);
    h->press("genderFemale");
    EXPECT_EQ(login().gender, 2);
    EXPECT_EQ(colourOf(h->world().findByName("genderFemaleButton")), (Color{1, 1, 1, 1}));
    EXPECT_EQ(colourOf(h->world().findByName("genderMaleButton")), (Color{0.25f, 0.25f, 0.25f, 1}));
    h->press("genderMale");
    EXPECT_EQ(login().gender, 1);
    EXPECT_EQ(colourOf(h->world().findByName("genderFemaleButton")),
              (Color{0.25f, 0.25f, 0.25f, 1}));
}

// The limit counts characters, not bytes: a byte count would let the first name through, since its
// "ş" takes two bytes in UTF-8. One press sends one request, and further presses are ignored until
// the server has replied.
TEST_F(NewPlayer, FourCharactersAreRefusedFiveAreSentOncePerReply) {
    nickname().setText("Ayşe");  // four characters, five bytes
    h->press("firstLoginPopupNextButton");
    h->advance(0.3);
    EXPECT_TRUE(h->showsText("Your nickname must have at least 5 characters."));
    EXPECT_EQ(server().countEmitted("newUserPopup"), 0);
    h->tapText("OKAY");
    h->advance(0.3);

    nickname().setText("Ayşe5");
    h->press("firstLoginPopupNextButton");
    login().firstLoginPopupNextButton();  // a second press before step 2 covers the button
    const auto sent = waitEmitted("newUserPopup");
    EXPECT_EQ(sent["username"], "Ayşe5");
    EXPECT_EQ(sent["gender"], std::to_string(login().gender));
    // The name is stored when it is sent, before any reply has come.
    EXPECT_EQ(prefGet(prefs(), pref::userName), "Ayşe5");
    h->advance(0.3);
    // Still 1 after the pause, so the second call was dropped and not merely late.
    EXPECT_EQ(server().countEmitted("newUserPopup"), 1);
    EXPECT_EQ(stepState("FirstLoginStep2"), "OpenPopup");

    // Taken: the popup explains, step 1 comes back and the button works again.
    reply({{"response", "alreadyNickname"}});
    h->advance(0.5);
    EXPECT_TRUE(h->showsText("This nickname is already in use. Please choose another one."));
    EXPECT_EQ(stepState("FirstLoginStep1"), "OpenPopup");
    EXPECT_EQ(stepState("FirstLoginStep2"), "ClosePopup");
    h->tapText("OKAY");
    h->advance(0.5);
    nickname().setText("Ayşe55");
    h->press("firstLoginPopupNextButton");
    // A second request can only go out if the "alreadyNickname" reply has released the button.
    EXPECT_EQ(waitEmitted("newUserPopup", 2)["username"], "Ayşe55");

    // Not stored (the server's disk): told so, step 1 again, the game does not quit.
    reply({{"response", "notSaved"}});
    h->advance(0.5);
    EXPECT_TRUE(h->showsText("The server could not save this just now."));
    EXPECT_EQ(stepState("FirstLoginStep1"), "OpenPopup");
    EXPECT_FALSE(h->world().device().quitRequested());
    h->tapText("OKAY");
    h->advance(0.5);
    h->press("firstLoginPopupNextButton");
    // The field was not set again, so the third request also shows that the typed name survives a
    // failed save.
    EXPECT_EQ(waitEmitted("newUserPopup", 3)["username"], "Ayşe55");
}

// These names are long enough, so only their characters or outer spaces can be the reason for
// refusal. The last two hide a right-to-left override and a tab, which a player could not see in
// the field.
TEST_F(NewPlayer, ANameTheServerWouldRefuseForItsCharactersIsExplainedAndNotSent) {
    const std::string explanation =
        "Your nickname cannot contain quotation marks (\"), backslashes (\\) or invisible "
        "characters, or begin or end with a space.";
    for (const char* name :
         {"Night\"owl", "Night\\owl", "Nightowl ", " Nightowl", "Night\u202Eowl", "Night\towl"}) {
        SCOPED_TRACE(name);
        nickname().setText(name);
        h->press("firstLoginPopupNextButton");
        h->advance(0.3);
        EXPECT_TRUE(h->showsText(explanation));
        EXPECT_FALSE(h->showsText("This nickname is already in use."));
        // A refused name must not leave the button marked as clicked, or the next name in the loop
        // could not be tried.
        EXPECT_FALSE(login().newUserButtonClicked);
        h->tapText("OKAY");
        h->advance(0.5);
        // The popup has to be gone before the next round, or its text would satisfy that round's
        // check without a new refusal.
        EXPECT_FALSE(h->showsText(explanation));
    }
    EXPECT_EQ(server().countEmitted("newUserPopup"), 0);
    EXPECT_EQ(stepState("FirstLoginStep1"), "OpenPopup");
}

TEST_F(NewPlayer, StepTwoStoresAndSendsTheChosenLanguageThenLeaves) {
    nickname().setText("Nightowl");
    h->press("firstLoginPopupNextButton");
    h->advance(0.5);
    Node* flags = h->world().findByName("languageFlags");
    ASSERT_EQ(flags->childCount(), 11u);
    // The number after the colon is the handler's argument and matches the flag's position: flag 3
    // turns white and the other ten drop to a quarter of the brightness.
    h->press("changeTargetLanguage:3");
    for (std::size_t i = 0; i < flags->childCount(); ++i) {
        const float shade = i == 3 ? 1.0f : 0.25f;
        EXPECT_EQ(colourOf(flags->childAt(i)), (Color{shade, shade, shade, 1})) << "flag " << i;
    }
    // The choice is confirmed here: the language goes to the server as "3", is stored as the
    // integer 3, and the scene may then leave for the menu.
    h->press("secondLoginPopupNextButton");
    EXPECT_EQ(waitEmitted("changeTargetLanguage")["targetLanguage"], "3");
    EXPECT_EQ(prefGet(prefs(), pref::targetLanguage), 3);
    h->advance(2.0);
    EXPECT_EQ(h->world().currentSceneName(), "MainMenu");
}

// Language 6 has a place among the flags and can be pressed, but confirming it shows a message,
// sends nothing and keeps the player on this step.
TEST_F(NewPlayer, AzerbaijaniCannotBeChosenAsTheLanguageToLearn) {
    nickname().setText("Nightowl");
    h->press("firstLoginPopupNextButton");
    h->advance(0.5);
    h->press("changeTargetLanguage:6");
    h->press("secondLoginPopupNextButton");
    h->advance(0.3);
    EXPECT_TRUE(h->showsText("This language cannot be learned yet."));
    EXPECT_EQ(server().countEmitted("changeTargetLanguage"), 0);
    EXPECT_FALSE(login().readyToGoMainMenu);
}

TEST_F(Login, AnOutdatedVersionOffersTheStorePageAndStaysOpen) {
    country.answer(200, kTurkey);
    boot();
    waitEmitted("login");
    reply({{"response", "versionOutdate"}});
    h->advance(0.5);
    EXPECT_TRUE(h->showsText("UPDATE REQUIRED"));
    // Tapped twice to show that the popup stays open after opening the page: both taps must reach
    // the opener.
    h->tapText("OKAY");
    h->tapText("OKAY");
    EXPECT_EQ(opener->opened, (std::vector<std::string>{storeLink, storeLink}));
    // A full bar needs about 1.54 s from empty, so after two seconds the scene would have changed
    // if an outdated version were let in.
    h->advance(2.0);
    EXPECT_TRUE(h->showsText("UPDATE REQUIRED"));
    EXPECT_EQ(h->world().currentSceneName(), "LoginAccounts");
}

// A login that was not saved is neither a refusal nor a new player: the game stays open, the bar
// stands still and the player decides when to try again.
TEST_F(Login, ALoginTheServerCouldNotStoreIsToldAndSentAgainOnceThePlayerTapsOn) {
    country.answer(200, kTurkey);
    boot();
    const auto first = waitEmitted("login");
    reply({{"response", "notSaved"}});
    h->advance(0.5);
    EXPECT_TRUE(h->showsText("The server could not save this just now."));
    EXPECT_FALSE(h->world().device().quitRequested());
    EXPECT_FALSE(h->showsText("NICKNAME")) << "not a new player's nickname step";
    // Remembered as text, so the later comparison shows that the bar has not moved at all in two
    // seconds.
    const std::string bar = text("progressBarText");
    EXPECT_NE(bar, "100%");
    h->advance(2.0);
    EXPECT_EQ(text("progressBarText"), bar) << "the bar waits for the login";
    EXPECT_EQ(server().countEmitted("login"), 1) << "sent again only when the player says so";

    h->tapText("OKAY");
    // The second login must equal the first in every field, so the retry repeats the same data.
    EXPECT_EQ(waitEmitted("login", 2), first);
    reply({{"response", "true"}, {"userID", "7"}, {"username", "Owl"}, {"character", "Fox"}});
    h->advance(2.0);
    EXPECT_EQ(h->world().currentSceneName(), "MainMenu");
}

// With no store link the button falls back to the download page. The configuration changes between
// the two taps and the second opens the new page, so the address is read at each tap and not once
// at start.
TEST_F(Login, OnADesktopTheUpdateButtonOpensTheDownloadPageOfTheRemoteConfiguration) {
    storeLink = "";  // a desktop has no store
    country.answer(200, kTurkey);
    boot();
    waitEmitted("login");
    reply({{"response", "versionOutdate"}});
    h->advance(0.5);
    h->tapText("OKAY");
    auto* config = dynamic_cast<sdk::ScriptedRemoteConfig*>(
        h->world().services().get<FirebaseFunctions>().remoteConfig());
    ASSERT_NE(config, nullptr);
    config->setActive({{"desktop_download_page", "https://downloads.example.net/wordsky"}});
    h->tapText("OKAY");
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://wordsky.example.org/download",
                                                        "https://downloads.example.net/wordsky"}));
    h->advance(2.0);
    EXPECT_TRUE(h->showsText("UPDATE REQUIRED"));
    EXPECT_EQ(h->world().currentSceneName(), "LoginAccounts");
}

// "goMainMenu" lets the player in with only a character in the reply, without an id or name. A
// response the screen does not know ends the game, which the second boot() checks from a fresh
// start.
TEST_F(Login, GoMainMenuKeepsTheCharacterAndAnUnknownReplyQuits) {
    country.answer(200, kTurkey);
    boot();
    waitEmitted("login");
    reply({{"response", "goMainMenu"}, {"character", "Tiger"}});
    EXPECT_EQ(prefGet(prefs(), pref::characterName), "Tiger");
    EXPECT_TRUE(login().readyToGoMainMenu);
    EXPECT_FALSE(h->world().device().quitRequested());

    boot();
    waitEmitted("login");
    reply({{"response", "banned"}});
    EXPECT_TRUE(h->world().device().quitRequested());
}

TEST_F(Login, TheSocialLoginSendsTheProfileAndHidesTheGameMeanwhile) {
    socialProfile = nlohmann::json{{"id", "s-77"},
                                   {"first_name", "Grace"},
                                   {"last_name", "Hopper"},
                                   {"email", "g@example.org"}};
    country.answer(200, kTurkey);
    boot();
    waitEmitted("login");
    login().loginFacebookBtn();
    // Checked right after the handler returns, before the harness runs on: game time must already
    // stand still while the provider's page is up.
    EXPECT_EQ(h->world().clock().timeScale(), 0.0) << "the provider's page hides the game";
    const auto sent = waitEmitted("fbLogin");
    // By the time the profile has been sent, time runs again; otherwise the login screen would
    // stay frozen.
    EXPECT_EQ(h->world().clock().timeScale(), 1.0);
    // The whole object is compared, so an extra field would fail the test as surely as a missing
    // one.
    EXPECT_EQ(sent, (nlohmann::json{{"fb_id", "s-77"},
                                    {"fb_first_name", "Grace"},
                                    {"fb_last_name", "Hopper"},
                                    {"fb_email", "g@example.org"},
                                    {"deviceID", h->world().device().uniqueId()}}));
}

TEST_F(Login, ACancelledSocialLoginSendsNothing) {
    country.answer(200, kTurkey);
    boot();
    waitEmitted("login");
    h->press("loginFacebookBtn");
    h->advance(0.5);
    EXPECT_EQ(social->loginRequests(), 1);
    EXPECT_EQ(server().countEmitted("fbLogin"), 0);
    EXPECT_EQ(h->world().clock().timeScale(), 1.0);
}

TEST(LoginProgressText, RoundsHalvesToTheEvenNeighbour) {
    struct Case {
        float fill;
        const char* text;
    };
    // The eighths are exact in binary, so they give true halves: 12.5 goes down to 12 and 37.5 up
    // to 38, each to the even number. The others round to the nearest, so 99.6 already reads
    // "100%" before the bar is full.
    for (const Case& c :
         {Case{0.0f, "0%"}, Case{0.125f, "12%"}, Case{0.375f, "38%"}, Case{0.625f, "62%"},
          Case{0.875f, "88%"}, Case{0.70416f, "70%"}, Case{0.996f, "100%"}, Case{1.0f, "100%"}}) {
        EXPECT_EQ(LoginAccounts::progressText(c.fill), c.text) << c.fill;
    }
}

}  // namespace
}  // namespace wordsky::test
