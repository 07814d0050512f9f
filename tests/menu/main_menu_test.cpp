// The main menu on the real game: the start-up requests, page changes, the navigation bar,
// the tutorial trigger, the duel search entry, the profile and its settings.
#include "menu/main_menu.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/audio_source.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "harness/game_harness.h"
#include "sdk/scripted_remote_config.h"

namespace wordsky {
namespace {

using nlohmann::json;

// In sending order, and compared as a whole vector, so adding, dropping or moving a request at
// menu start has to be repeated here. The tests read it as the requests of a menu without a
// pending invitation.
const std::vector<std::string> kStartRequests = {
    "userProfile",         "sahipOlduguKarakterListesiGetir",  "getTPandRuby",   "getPortfolyo",
    "arkadasListesiGetir", "bekleyenArkadaslikIstekleriGetir", "getAchivements", "getQuests",
    "getTutorialStatus"};

struct Menu : ::testing::Test {
    std::unique_ptr<harness::GameHarness> h;

    /// Boots the game as a returning player and opens the main menu; `beforeMenu` runs once
    /// the game is up (the push service clears a pending invitation at start, so one is set
    /// there), and the emitted events are cleared just before the menu opens.
    void open(const std::function<void(Prefs&)>& prefs = {},
              std::unique_ptr<sdk::RemoteConfig> remote = nullptr,
              const std::function<void(Prefs&)>& beforeMenu = {}) {
        harness::GameOptions o;
        // The caller's function is copied into the lambda, so the options do not depend on the
        // argument. It runs after the two defaults and can therefore override them. The test for
        // emptiness is needed because calling an empty std::function throws.
        o.prefs = [prefs](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::userName, "Kestrel42");
            if (prefs) prefs(p);
        };
        o.remoteConfig = std::move(remote);
        // A test may call open() several times. The new game is built first and then replaces the
        // old one, so references taken from menu(), pager() or a node before the call are no
        // longer valid.
        h = std::make_unique<harness::GameHarness>(std::move(o));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(h->connectSession());
        h->hub().trackingLoginAccepted();  // as the login screen does before the menu
        if (beforeMenu) beforeMenu(h->prefs());
        // Comes after the connection and the login, so that the first request seen is one the menu
        // sent.
        h->server().clearEmitted();
        ASSERT_TRUE(h->switchTo(scene::MainMenu));
    }
    // Valid only while the main menu is the current scene; with another controller the cast gives
    // null. It is looked up on every call because reloading the menu creates a new controller.
    MainMenu& menu() { return *dynamic_cast<MainMenu*>(h->world().sceneController()); }
    Pager& pager() { return *h->world().findByName("PageSwipeContainer")->getComponent<Pager>(); }
    /// The requests sent since the last clear, tracking events left out.
    std::vector<std::string> requests() {
        // Time moves on here: what the last action has set going gets 0.2 to reach the server
        // before the names are read.
        h->settle(0.2);
        std::vector<std::string> out;
        for (const auto& name : h->server().emittedNames()) {
            if (name != "playerEvent") out.push_back(name);
        }
        return out;
    }
    std::vector<std::string> trackedPages() {
        // Collects the text of each tracking event, which requests() leaves out. There is no
        // settling here, so read it after requests() or after advancing the game.
        std::vector<std::string> out;
        for (const auto& e : h->server().emitted()) {
            if (e.name == "playerEvent") out.push_back((*e.data)["event"].get<std::string>());
        }
        return out;
    }
    std::string text(const std::string& name) { return h->textOf(name); }
    /// Closes the message popup on top with its button.
    void closeMessage() {
        h->tap("FrontCanvas/SmallPopup/Popup/Buttons/Button1");
        h->advance(0.5);
    }
    /// Opens the profile page and drags its list up as a player would, to the settings.
    void scrollToSettings() {
        h->press("selectPage:4");
        h->advance(0.6);
        // The centre of the scroll view is taken once, since the view stays in place while its
        // content moves. Each drag goes 600 upwards from there, and three in a row bring the
        // settings at the lower end into reach.
        const Vec2 from = ui::screenRect(*h->world().findByName("ProfileScroll")).center();
        for (int i = 0; i < 3; ++i) {
            h->drag(from, from + Vec2{0, 600}, 10);
            h->advance(0.3);
        }
    }
    void answer(const std::string& event, json data) { h->push(event, data); }
    /// Types `text` into the input field `name` as a player would after clearing it.
    void enter(const std::string& name, const std::string& text) {
        h->anyNode(name)->getComponent<InputField>()->setText("");
        h->type("**/" + name, text);
    }
};

TEST_F(Menu, AFreshStartSendsItsRequestsInOrderAndThePendingInvitationOnlyWhenThereIsOne) {
    open();
    EXPECT_EQ(requests(), kStartRequests);

    // A second, fresh game. The id is set through the third argument because one set with the
    // start preferences would be cleared before the menu opens.
    open({}, nullptr,
         [](Prefs& p) { prefSet(p, pref::gameInviteAcceptWithNotificationDavetID, "inv-77"); });
    auto withInvitation = kStartRequests;
    // The invitation goes out last, after all the regular requests.
    withInvitation.push_back("gameInviteAcceptWithNotification");
    EXPECT_EQ(requests(), withInvitation);
    EXPECT_EQ((*h->server().lastEmitted("gameInviteAcceptWithNotification")->data)["davetID"],
              "inv-77");
}

TEST_F(Menu, PagesAskAgainEachTimeTheyAreSelectedAndTheBarFollows) {
    open();
    ASSERT_EQ(pager().currentPage(), MainMenu::Home);
    Node* home = h->world().findByName("homeBtn");
    EXPECT_FLOAT_EQ(home->scale.x, 1.2f) << "the first page is shown selected";
    h->server().clearEmitted();

    // Tasks comes twice with Home between, which proves that a page asks again on each visit
    // instead of keeping its first answer. Home and Store have nothing to ask.
    struct Step {
        int page;
        std::vector<std::string> sent;
    } steps[] = {
        {MainMenu::Tasks, {"getAchivements", "getQuests"}},
        {MainMenu::Home, {}},
        {MainMenu::Tasks, {"getAchivements", "getQuests"}},
        {MainMenu::Store, {}},
        {MainMenu::Friends, {"arkadasListesiGetir", "bekleyenArkadaslikIstekleriGetir"}},
        {MainMenu::Profile, {"userProfile", "getPortfolyo"}},
    };
    for (const auto& step : steps) {
        h->server().clearEmitted();
        h->press("selectPage:" + std::to_string(step.page));
        EXPECT_EQ(requests(), step.sent) << "page " << step.page;
        // Exactly one tracking event per page change. Its payload is a text with single quotes,
        // not JSON, so it is compared character by character; only the page's name varies.
        EXPECT_EQ(trackedPages(),
                  std::vector<std::string>{"{'key':'3','data':[{'key':'scene','value':'" +
                                           MainMenu::pageTrackingName(step.page) + "'}]}"});
    }
    // Profile was selected last. The selected size differs by button: 1.5 here, 1.2 for Home
    // above. A button that loses the selection returns to scale 1 and height 15 with its plain
    // picture.
    Node* profile = h->world().findByName("profileBtn");
    EXPECT_EQ(profile->getComponent<Image>()->sprite(), "Images/Globals/profileBtnActive");
    EXPECT_FLOAT_EQ(profile->scale.x, 1.5f);
    EXPECT_FLOAT_EQ(profile->position.y, 40.0f);
    EXPECT_EQ(home->getComponent<Image>()->sprite(), "Images/Globals/homeBtn");
    EXPECT_FLOAT_EQ(home->scale.x, 1.0f);
    EXPECT_FLOAT_EQ(home->position.y, 15.0f);
}

TEST_F(Menu, ArrowKeysTurnThePagesOnlyWhereATouchWouldReachThem) {
    open();
    // The wait covers the slide to the next page, so the page returned is the one the key led to.
    auto key = [&](Key k) {
        h->actions().pressKey(k);
        h->advance(0.6);
        return pager().currentPage();
    };
    ASSERT_EQ(pager().currentPage(), MainMenu::Home);
    EXPECT_EQ(key(Key::Right), MainMenu::Friends);
    EXPECT_EQ(key(Key::Left), MainMenu::Home);

    // The chooser covers the pages, so a key must not turn them behind it. After closing it the
    // same key works again, which shows that the block was only for that time.
    h->press("changeCharacterButton");
    h->advance(0.5);
    EXPECT_EQ(key(Key::Right), MainMenu::Home) << "the character chooser lies over the pages";
    h->press("closeChangeCharacter");
    h->advance(0.5);
    EXPECT_EQ(key(Key::Right), MainMenu::Friends);

    // Typing leaves the search field focused, and Left then belongs to the text. Once the focus is
    // dropped the same key turns the page.
    h->tap("**/Tabs/AddFriends");
    h->type("**/searchFriendInputField", "ab");
    EXPECT_EQ(key(Key::Left), MainMenu::Friends) << "the search field takes the keys";
    h->world().uiEvents().focus(nullptr);
    EXPECT_EQ(key(Key::Left), MainMenu::Home);
}

TEST_F(Menu, TheTutorialShowsOnlyForAnUnfinishedFirstTutorial) {
    // Both conditions are needed: the entry must have id 1 and be uncompleted. Another unfinished
    // tutorial does not start the tour, nor does an empty list.
    struct Case {
        json statuses;
        bool shown;
    } cases[] = {
        {json::array({{{"id", 1}, {"completed", false}}}), true},
        {json::array({{{"id", 1}, {"completed", true}}}), false},
        {json::array({{{"id", 2}, {"completed", false}}}), false},
        {json::array(), false},
    };
    for (const auto& c : cases) {
        // A new game for each case, so that a tour shown by one cannot linger into the next.
        open();
        answer("tutorialStatus", {{"tutorialStatus", c.statuses}});
        // findByName does not return hidden nodes, so null here means that the tour is not
        // showing.
        EXPECT_EQ(h->world().findByName("FirstTutorial") != nullptr, c.shown) << c.statuses;
    }
}

TEST_F(Menu, ANextGameAfterADuelOpensTheSearchOnceAndLeavingTheMenuLeavesTheQueue) {
    // The splash screen clears the key at every start; the duel's result sets it later.
    open({}, nullptr, [](Prefs& p) { prefSet(p, pref::activeVsPage, 1); });
    // Opening the menu uses the key up. If it stayed at 1, every later visit would start another
    // search.
    EXPECT_EQ(prefGet(h->prefs(), pref::activeVsPage), 0);
    EXPECT_TRUE(menu().searchingActive);
    h->waitEmitted("multiplayerSirayaEkle");
    EXPECT_EQ(h->server().countEmitted("multiplayerSirayaEkle"), 1);

    // Loads the menu again over itself: the first one is closed and leaves the queue, and the
    // second finds the key at 0.
    h->hub().SceneLoad(scene::MainMenu);
    h->advance(1.0);
    EXPECT_FALSE(menu().searchingActive) << "a second visit does not search again";
    // Still counted from the first opening, so 1 means that the second visit added none.
    EXPECT_EQ(h->server().countEmitted("multiplayerSirayaEkle"), 1);
    EXPECT_EQ(h->server().countEmitted("multiplayerSiradanSil"), 1) << "the first menu left it";

    // Not connected: leaving sends nothing.
    h->server().dropConnection();
    // The session notices the drop only after some frames, and leaving before that would still
    // count as connected. The events are cleared afterwards so that the zero below refers to this
    // departure alone.
    ASSERT_TRUE(h->runUntil([&] { return !h->session().IsConnected(); }));
    h->server().clearEmitted();
    h->hub().SceneLoad(scene::Splash);
    h->step();
    EXPECT_EQ(h->server().countEmitted("multiplayerSiradanSil"), 0);
}

TEST_F(Menu, TheForcedEnglishTargetAndTheHiddenTargetRowComeFromRemoteConfiguration) {
    // The values are published before the game is built, so they are already there when the menu
    // loads.
    auto remote = std::make_unique<sdk::ScriptedRemoteConfig>();
    remote->publish({{"force_target_language_english", "true"},
                     {"settings_target_language_dropdown", "false"}});
    open({}, std::move(remote), [](Prefs& p) { prefSet(p, pref::targetLanguage, 3); });
    // The stored 3 is overwritten, not just hidden: both the preference and the dropdown end at 0,
    // the entry for English.
    EXPECT_EQ(prefGet(h->prefs(), pref::targetLanguage), 0);
    // The dropdown sits in the hidden row, so it takes anyNode, which also finds inactive nodes.
    EXPECT_EQ(h->anyNode("targetLanguageDropdown")->getComponent<Dropdown>()->value(), 0);
    EXPECT_EQ(h->world().findByName("targetLanguageObject"), nullptr) << "hidden";
    // Setting the dropdown while loading must not pass for a choice by the player, which would
    // send a change and restart the game.
    EXPECT_EQ(h->server().countEmitted("changeTargetLanguage"), 0) << "loading sends nothing";
}

TEST_F(Menu, StatisticsShowTheServersValuesWithTheirPrefixes) {
    open();
    // The server mixes numbers and strings, and both forms must be shown. Rates carry a percent
    // sign in front and jokers an x, so 57 becomes "%57" and "0" becomes "x0". One value,
    // t_kelime, fills two fields.
    answer("userProfile", {{"lp", 120},
                           {"tp", "350"},
                           {"t_kelime", 42},
                           {"t_dogru_sayisi", "30"},
                           {"t_yanlis_sayisi", 12},
                           {"basari_orani", 57},
                           {"toplam_oynanan_oyun", "9"},
                           {"galibiyet", 4},
                           {"maglubiyet", 2},
                           {"duello_basari_orani", "66.7"},
                           {"joker_ekrankarartma", 3},
                           {"joker_buz", "0"},
                           {"joker_sureuzat", 1}});
    const std::pair<const char*, const char*> shown[] = {
        {"profil_lp", "120"},
        {"profil_tp", "350"},
        {"profil_kelime", "42"},
        {"profil_t_kelime", "42"},
        {"profil_t_dogru_sayisi", "30"},
        {"profil_t_yanlis_sayisi", "12"},
        {"profil_basari_orani", "%57"},
        {"profil_toplam_oynanan_oyun", "9"},
        {"profil_galibiyet", "4"},
        {"profil_maglubiyet", "2"},
        {"profil_duello_basari_orani", "%66.7"},
        {"profil_joker_ekrankarartma", "x3"},
        {"profil_joker_buz", "x0"},
        {"profil_joker_sureuzat", "x1"},
    };
    for (const auto& [field, value] : shown) EXPECT_EQ(text(field), value) << field;
}

TEST_F(Menu, AnAnswerWithAMissingOrMistypedFieldChangesNothingAndLogsOneLine) {
    open();
    const json profile = {{"lp", 120},
                          {"tp", 350},
                          {"t_kelime", 42},
                          {"t_dogru_sayisi", 30},
                          {"t_yanlis_sayisi", 12},
                          {"basari_orani", 57},
                          {"toplam_oynanan_oyun", 9},
                          {"galibiyet", 4},
                          {"maglubiyet", 2},
                          {"duello_basari_orani", 66.7},
                          {"joker_ekrankarartma", 3},
                          {"joker_buz", 0},
                          {"joker_sureuzat", 1}};
    // A complete answer first, so the fields hold known values that a bad answer could spoil.
    answer("userProfile", profile);
    // The bad answers start from the complete one with a single fault each, so nothing else can be
    // the cause of the refusal.
    json withoutLp = profile;
    withoutLp.erase("lp");
    json objectTp = profile;
    objectTp["tp"] = {{"value", 1}};
    // Numbers sent as strings are accepted elsewhere, but "two" is no number and must be refused.
    // The nickname answer has its result under the wrong key, and the code answers hold null and
    // an array where a string belongs.
    const std::pair<const char*, json> bad[] = {
        {"userProfile", withoutLp},
        {"userProfile", objectTp},
        {"changeNickFree", {{"changeNickFree", "two"}}},
        {"changeNickFree", json::object()},
        {"changedNickname", {{"result", "true"}}},
        {"promoCode", {{"response", nullptr}}},
        {"promoCode", {{"response", json::array()}}},
    };
    // The buffer keeps the last 64 lines. Its size is used as a line counter, which works only
    // while it is not full, so a longer table or more logging needs a larger one.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    sink->set_pattern("%v");
    spdlog::default_logger()->sinks().push_back(sink);
    for (const auto& [event, data] : bad) {
        const auto before = sink->last_formatted().size();
        answer(event, data);
        h->advance(0.3);
        // Exactly one more line: a silent refusal fails here, and so does one that is logged
        // twice.
        EXPECT_EQ(sink->last_formatted().size(), before + 1) << event << " " << data;
        EXPECT_TRUE(h->popups().empty()) << event << " " << data;
        EXPECT_EQ(text("profil_lp"), "120") << event << " " << data;
        EXPECT_EQ(text("profil_tp"), "350") << event << " " << data;
    }
    // Removes the sink added above, which must still be the last one. The logger is shared by the
    // whole process, so a sink left behind would go on collecting in later tests.
    spdlog::default_logger()->sinks().pop_back();
    EXPECT_EQ(h->world().findByName("nicknameChangePopup"), nullptr) << "no price, no popup";
}

TEST_F(Menu, ANicknameIsCheckedBeforeItIsSentAndEveryAnswerHasItsMessage) {
    open();
    scrollToSettings();
    // The price line: free changes left, then rubies.
    h->press("nicknamePopupButton");
    h->waitEmitted("getChangeNicknameFree");
    // The free changes may come as a number or as a string. With 2 the amount replaces the
    // placeholder in the text; with "0" the line changes to the price in rubies.
    answer("changeNickFree", {{"changeNickFree", 2}});
    EXPECT_NE(text("nicknameFreeText").find('2'), std::string::npos) << text("nicknameFreeText");
    EXPECT_EQ(text("nicknameFreeText").find("{AMOUNT}"), std::string::npos);
    answer("changeNickFree", {{"changeNickFree", "0"}});
    EXPECT_EQ(text("nicknameFreeText"), h->hub().GetText("changeNickname_priceRuby"));
    h->advance(0.5);

    // The text is trimmed and its quotes removed before the check, so the first entry counts as
    // abcd and its four characters are too few. The second is the player's present name as set by
    // open().
    struct Refusal {
        const char* typed;
        const char* message;
    } refusals[] = {
        {"  ab\"cd  ", "changeNickname_minLength"},
        {"Kestrel42", "changeNickname_alreadyYourNickname"},
    };
    for (const auto& r : refusals) {
        enter("nicknameInput", r.typed);
        h->press("nicknameDegistirButton");
        h->advance(0.5);
        EXPECT_TRUE(h->showsText(h->hub().GetText(r.message))) << r.typed;
        EXPECT_EQ(h->server().countEmitted("changeNickname"), 0) << r.typed;
        // The message has to go before the next entry, or its text could be found again and lie
        // over the input.
        closeMessage();
    }

    // Cleaned in the same way: the blanks around it and the quote inside are gone and Osprey is
    // sent.
    enter("nicknameInput", " Os\"prey ");
    h->press("nicknameDegistirButton");
    EXPECT_EQ(h->waitEmitted("changeNickname")["nickname"], "Osprey");
    // No answer has come yet, so the second press is swallowed. Without this a double tap would
    // ask for two changes, each with its price.
    h->press("nicknameDegistirButton");
    EXPECT_EQ(h->server().countEmitted("changeNickname"), 1) << "one change at a time";

    // An unknown response falls back to the general error. The success has to stay last, because
    // it closes the popup and stores the new name.
    struct Answer {
        const char* response;
        const char* message;
    } answers[] = {
        {"elmasNotEnough", "changeNickname_rubyNotEnough"},
        {"alreadyNickname", "changeNickname_alreadyNickname"},
        {"whatever", "changeNickname_error"},
        {"true", "changeNickname_success"},
    };
    for (const auto& a : answers) {
        // Every answer takes the flag down, so it is raised by hand to put the menu back into
        // waiting. The check below then proves that errors release the button as well as success
        // does.
        menu().changeNicknameClicked = true;
        answer("changedNickname", {{"response", a.response}});
        h->advance(0.5);
        EXPECT_TRUE(h->showsText(h->hub().GetText(a.message))) << a.response;
        EXPECT_FALSE(menu().changeNicknameClicked);
        closeMessage();
    }
    // The answer does not contain the name, so the stored one is what was sent earlier: the
    // cleaned Osprey, without blanks and quote.
    EXPECT_EQ(prefGet(h->prefs(), pref::userName), "Osprey");
    EXPECT_EQ(h->world().findByName("nicknameChangePopup"), nullptr) << "closed on success";
}

TEST_F(Menu, PromotionCodeAnswersShowTheirMessagesAndFalseReadsAsAWrongCode) {
    open();
    scrollToSettings();
    h->press("promoCodePopupButton");
    // Only blanks, so nothing is left after trimming. The popup stays open and the next entry uses
    // it again.
    enter("promoCodeInput", "   ");
    h->press("promoCodeButton");
    EXPECT_EQ(h->server().countEmitted("promoCode"), 0) << "an empty code is ignored";
    enter("promoCodeInput", " WELCOME\" ");
    h->press("promoCodeButton");
    EXPECT_EQ(h->waitEmitted("promoCode")["code"], "WELCOME");

    // The message column holds text keys, not texts. Unlike the nickname answers, an unknown
    // response here shows no message at all.
    struct Answer {
        const char* response;
        const char* message;  // "" shows nothing
    } answers[] = {
        {"wrongCode", "promoCode_wrongCode"},
        {"false", "promoCode_wrongCode"},
        {"alreadyUsed", "promoCode_alreadyUsed"},
        {"timeWrong", "promoCode_timeWrong"},
        {"notSaved", "notSavedDesc"},  // the server could not store it
        {"somethingElse", ""},
    };
    for (const auto& a : answers) {
        answer("promoCode", {{"response", a.response}});
        h->advance(0.5);
        // Counts message popups only: the code popup is open the whole time and is not among them,
        // or the zero for the unknown answer could not hold.
        EXPECT_EQ(h->popups().size(), *a.message ? 1u : 0u) << a.response;
        if (*a.message) {
            EXPECT_TRUE(h->showsText(h->hub().GetText(a.message))) << a.response;
            closeMessage();
        }
        // The flag is down after an unknown response too, so the player can always try another
        // code.
        EXPECT_FALSE(menu().promoCodeClicked);
        EXPECT_NE(h->world().findByName("promoCodePopup"), nullptr) << "stays open";
    }
}

TEST_F(Menu, LanguagesAndVolumesApplyAtOnceAndAzerbaijaniCannotBeLearned) {
    auto remote = std::make_unique<sdk::ScriptedRemoteConfig>();
    // The target language row can be hidden by remote configuration, so it is switched on for this
    // test.
    remote->publish({{"settings_target_language_dropdown", "true"}});
    open({}, std::move(remote), [](Prefs& p) { prefSet(p, pref::targetLanguage, 1); });
    h->press("selectPage:4");
    h->advance(0.5);
    auto& sound = *h->world().findByName("soundVolume")->getComponent<Slider>();
    // Setting the slider runs the same handler as moving it. The value is stored and reaches the
    // playing source at once, without a save button.
    sound.setValue(0.3f);
    EXPECT_FLOAT_EQ(prefGet(h->prefs(), pref::soundVolume), 0.3f);
    EXPECT_FLOAT_EQ(h->world().findByName("SoundEffect")->getComponent<AudioSource>()->volume(),
                    0.3f);
    auto& music = *h->world().findByName("musicVolume")->getComponent<Slider>();
    music.setValue(0.8f);
    EXPECT_FLOAT_EQ(h->world().findByName("mainMusicSource")->getComponent<AudioSource>()->volume(),
                    0.8f);

    h->server().clearEmitted();
    auto& target = *h->world().findByName("targetLanguageDropdown")->getComponent<Dropdown>();
    // Entry 6 is Azerbaijani. The choice is refused with a message, the stored language stays at 1
    // and the server hears nothing.
    target.setValue(6);
    h->advance(0.5);
    EXPECT_TRUE(h->showsText(h->hub().GetText("languageNotAvailable")));
    EXPECT_EQ(prefGet(h->prefs(), pref::targetLanguage), 1);
    EXPECT_EQ(requests(), std::vector<std::string>{});

    target.setValue(3);
    // The index travels as the string "3" while the preference keeps the number.
    EXPECT_EQ(h->waitEmitted("changeTargetLanguage")["targetLanguage"], "3");
    EXPECT_EQ(prefGet(h->prefs(), pref::targetLanguage), 3);
    // An accepted change starts the game again from the splash screen. The menu's nodes go with
    // it, so target, sound and music must not be used after this step.
    h->step();
    EXPECT_EQ(h->world().currentSceneName(), scene::Splash);
}

}  // namespace
}  // namespace wordsky
