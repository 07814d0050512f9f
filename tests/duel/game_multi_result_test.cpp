// The end of the duel on the real game: "gameOver" read whole before anything changes, the panel
// from this player's view, the outcome and its sound, the opponent-left popup, the pauses it
// closes and the four buttons.
#include "core/get_language_text.h"
#include "duel/game_over_result.h"
#include "duel_test_support.h"
#include "engine/ui/graphic.h"
#include "sdk/desktop_advertising.h"

namespace wordsky::duel_test {
namespace {

using Result = DuelScreen;

// Builds a complete message whose values come in mixed forms on purpose: counts as text and as a
// number, flags as a real boolean, as "False" and as " TRUE " with spaces and capitals. A test
// that passes with it therefore also proves the lenient reading. The two spellings "opoonent" and
// "opponent" are both part of the keys, so correcting one here would make the read fail.
json gameOver(int playerNumber, bool player1Winner, bool player2Winner, bool opponentLeft = false) {
    return {
        {"yourScore", "0120"},
        {"yourTrueCount", "7"},
        {"yourFalseCount", 2},
        {"yourName", "Kestrel42"},
        {"yourLP", "+12"},
        {"yourTP", "+40"},
        {"opoonentScore", "95"},
        {"opoonentTrueCount", "5"},
        {"opoonentFalseCount", "4"},
        {"opoonentName", "Owl friend"},
        {"opponentLP", "-6"},
        {"opponentTP", "+10"},
        {"opponentDisconnected", opponentLeft ? " TRUE " : "false"},
        {"yourPlayerNumber", std::to_string(playerNumber)},
        {"player1Winner", player1Winner ? "true" : "False"},
        {"player2Winner", player2Winner},
    };
}

TEST(GameOverResultRead, TheOutcomeIsThisPlayersWhateverTheServersNumbering) {
    // The winner flags speak of players 1 and 2, and yourPlayerNumber decides which of them is
    // this player's. With number 2 and player2Winner set the result is Win; the same flags with
    // number 1 give Defeat. Equal flags, both true or both false, give Draw. Number 7 is read like
    // number 2, so player2Winner means Win there as well.
    struct Case {
        int playerNumber;
        bool p1, p2;
        DuelOutcome outcome;
    } cases[] = {
        {1, true, false, DuelOutcome::Win}, {1, false, true, DuelOutcome::Defeat},
        {2, false, true, DuelOutcome::Win}, {2, true, false, DuelOutcome::Defeat},
        {1, true, true, DuelOutcome::Draw}, {2, false, false, DuelOutcome::Draw},
        {7, false, true, DuelOutcome::Win},
    };
    for (const auto& c : cases) {
        std::string problem;
        auto r = GameOverResult::read(gameOver(c.playerNumber, c.p1, c.p2), problem);
        ASSERT_TRUE(r) << problem;
        EXPECT_EQ(r->outcome(), c.outcome) << c.playerNumber << c.p1 << c.p2;
    }
}

TEST(GameOverResultRead, AMissingOrUnreadableKeyIsNamedAndNothingIsRead) {
    // Every row spoils one key of a message that is otherwise valid, so the reported key can have
    // no other cause. "12.5" is no whole number, "yes" is no accepted flag, and the number 1 is
    // refused for player2Winner although a real boolean is accepted.
    struct Case {
        const char* key;
        json value;  ///< null: the key is left out
    } cases[] = {{"yourScore", "12.5"},           {"opoonentFalseCount", "many"},
                 {"opponentDisconnected", "yes"}, {"player2Winner", 1},
                 {"opoonentName", nullptr},       {"yourPlayerNumber", nullptr}};
    for (const auto& c : cases) {
        json data = gameOver(1, true, false);
        if (c.value.is_null()) {
            data.erase(c.key);
        } else {
            data[c.key] = c.value;
        }
        std::string problem;
        EXPECT_FALSE(GameOverResult::read(data, problem)) << c.key;
        // The problem text must be the bare key and nothing more, because the comparison is for
        // equality and not for a part of the text.
        EXPECT_EQ(problem, c.key);
    }
}

// The player1 fields hold this player's values and the player2 fields the opponent's, whatever
// number the server gave. With number 2 and player2Winner set, the crown therefore goes to
// player1Crown.
TEST_F(Result, ThePanelShowsBothSidesFromThisPlayersViewWithTheWinnersCrown) {
    struct Case {
        int playerNumber;
        bool p1, p2;
        const char* sound;
        const char* line;
        bool crown1, crown2;
    } cases[] = {
        {2, false, true, "SoundEffects/victory", "Oyunu Kazandın!", true, false},
        {2, true, false, "SoundEffects/lose", "Oyunu Kaybettin!", false, true},
        {1, true, true, "SoundEffects/lose", "Berabere!", false, false},
        {1, false, false, "SoundEffects/lose", "Berabere!", false, false},
    };
    for (const auto& c : cases) {
        // A finished duel keeps its gameOver flag, so each case starts on a newly opened screen
        // instead of pushing a second result to the same one.
        open();
        startDuel();
        LogLines log;
        // Forgets what was sent during the opening and the start, so that the getTPandRuby count
        // at the end of the case covers the result alone.
        h->server().clearEmitted();
        h->push("gameOver", gameOver(c.playerNumber, c.p1, c.p2));
        EXPECT_TRUE(duel().gameOver);
        EXPECT_TRUE(duel().isPaused);
        // isPaused is set but the time scale stays 1: the result blocks the duel without stopping
        // the clock.
        EXPECT_EQ(timeScale(), 1.0);
        EXPECT_TRUE(shown("winnerLoserModal"));
        EXPECT_EQ(state("winnerLoserModal"), "OpenPopup");
        EXPECT_TRUE(shown("pauseBg"));
        // Scores are read as numbers, so "0120" is shown as "120", and the numeric 2 becomes "2".
        // The LP and TP texts keep their sign, as in "+12".
        const std::pair<const char*, const char*> texts[] = {
            {"player1Score", "120"},       {"player1True", "7"}, {"player1False", "2"},
            {"player1Name", "Kestrel42"},  {"player1LP", "+12"}, {"player1TP", "+40"},
            {"player2Score", "95"},        {"player2True", "5"}, {"player2False", "4"},
            {"player2Name", "Owl friend"}, {"player2LP", "-6"},  {"player2TP", "+10"}};
        for (const auto& [field, value] : texts) EXPECT_EQ(h->textOf(field), value) << field;
        EXPECT_EQ(node("player1Image").getComponent<Image>()->sprite(), "Images/Karakterler/Fox");
        EXPECT_EQ(node("player2Image").getComponent<Image>()->sprite(), "Images/Karakterler/Owl");
        // A draw has no sound of its own: both draw cases expect the same clip as a defeat, and
        // only the logged line tells them apart.
        EXPECT_EQ(lastPlayed("effectSound"), c.sound) << c.line;
        EXPECT_EQ(log.with(c.line), 1);
        EXPECT_EQ(log.with("Skorun: 120"), 1);
        EXPECT_EQ(log.with("Rakibin Skoru: 95"), 1);
        EXPECT_EQ(node("player1Crown").activeSelf(), c.crown1) << c.line;
        EXPECT_EQ(node("player2Crown").activeSelf(), c.crown2) << c.line;
        EXPECT_TRUE(h->popups().empty()) << "the opponent did not leave";
        h->advance(0.2);
        EXPECT_EQ(emitted("getTPandRuby"), 1) << "the balances are asked again";
    }
}

// Player 1 with player2Winner set is a Defeat, and the opponent has left as well. The popup still
// has to appear, with the "victory" title, next to the result panel.
TEST_F(Result, AnOpponentWhoLeftIsToldAlsoWhenTheOutcomeIsNoWin) {
    open();
    startDuel();
    h->push("gameOver", gameOver(1, false, true, true));
    // This must be an ASSERT, because back() on an empty list in the next step would be undefined.
    ASSERT_EQ(h->popups().size(), 1u);
    Node* popup = h->popups().back();
    // Compares the text key and not the translated text, so the check does not depend on the
    // chosen language.
    EXPECT_EQ(popup->find("Popup/Content/Text")->getComponent<GetLanguageText>()->textName(),
              "yourOpponentLeavedGame");
    EXPECT_EQ(popup->find("Popup/Header/Title")->getComponent<GetLanguageText>()->textName(),
              "victory");
    EXPECT_TRUE(shown("winnerLoserModal"));
}

TEST_F(Result, TheEndDuringAPauseClosesTheWaitingPopupAndThePausePanel) {
    open();
    startDuel();
    h->push("gamePause");
    // The waiting popup is not expected at once after gamePause, so the test lets 0.4 seconds pass
    // before it looks for it.
    h->advance(0.4);
    ASSERT_NE(duel().opponentWaitingPopup(), nullptr);
    // Opens the player's own pause panel on top of the server's pause, so the end of the duel
    // finds both open and has to close both.
    duel().pauseButton();
    h->push("gameOver", gameOver(1, true, false));
    h->advance(0.5);
    EXPECT_EQ(duel().opponentWaitingPopup(), nullptr);
    EXPECT_FALSE(shown("pausePanel"));
    EXPECT_TRUE(shown("winnerLoserModal"));
    // The pause panel and the result share this background. Closing the panel must not take it
    // away from the result.
    EXPECT_TRUE(shown("pauseBg"));
    // Late events of the duel change nothing now.
    h->push("gameResume");
    h->push("gamePause");
    EXPECT_TRUE(duel().isPaused);
    EXPECT_TRUE(shown("pauseBg")) << "the result keeps its background";
    EXPECT_EQ(duel().opponentWaitingPopup(), nullptr);
    h->actions().pressKey(Key::Digit1);
    EXPECT_EQ(emitted("iClicked"), 0);
}

TEST_F(Result, AnAcceptedRematchOpensTheNextDuelFromTheResultAndNotDuringADuel) {
    open();
    startDuel();
    const json rematch = {{"rakipID", "78"},
                          {"rakipCharacterName", "Cat"},
                          {"rakipUsername", "Cat friend"},
                          {"isFriend", "1"}};
    LogLines log;
    // The same message is sent twice in this test. Here the duel still runs, so it is logged and
    // refused, and the stored opponent stays "77".
    h->push("gameStart", rematch);
    EXPECT_EQ(log.with("during a duel"), 1);
    EXPECT_EQ(prefGet(h->prefs(), pref::rakipID), "77");

    h->push("gameOver", gameOver(1, true, false));
    h->advance(0.5);
    h->press("sendRevenge");
    ASSERT_EQ(emitted("sendRevenge"), 1);
    // Kept only to compare addresses after the scene change; it must not be dereferenced once the
    // new screen is there.
    GameMulti* before = &duel();
    // Clears the record so that the single imReady3 counted at the end belongs to the new duel and
    // not to the first one.
    h->server().clearEmitted();
    h->push("gameStart", rematch);
    h->step();
    h->step();
    ASSERT_EQ(h->world().currentSceneName(), scene::GameMulti);
    EXPECT_NE(&duel(), before) << "a new duel screen";
    EXPECT_FALSE(duel().gameOver);
    EXPECT_EQ(prefGet(h->prefs(), pref::rakipID), "78");
    EXPECT_EQ(h->textOf("rakipName"), "Cat friend");
    EXPECT_FALSE(node("addFriendButton").activeSelf()) << "now a friend";
    h->advance(0.2);
    EXPECT_EQ(emitted("imReady3"), 1);
}

TEST_F(Result, TheAdvertisementAskedForAtTheStartShowsOverTheResult) {
    open({}, json{{"loadSeconds", 0.3}});
    // Looks the overlay up anew at every call, since it comes and goes during the test; null means
    // that no advertisement is on the screen.
    auto overlay = [&] {
        return h->world().persistentRoot().child(sdk::DesktopAdvertising::kOverlayName);
    };
    startDuel();
    // One second is longer than the 0.3 seconds of loading set above, so the advertisement is held
    // back by the running duel and not by an unfinished load.
    h->advance(1.0);
    EXPECT_EQ(overlay(), nullptr) << "nothing covers the duel";
    h->push("gameOver", gameOver(1, true, false));
    h->advance(0.2);
    ASSERT_NE(overlay(), nullptr) << "the interstitial after the result";
    h->tap(std::string(sdk::DesktopAdvertising::kOverlayName) + "/Panel/CloseButton");
    h->advance(0.3);
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(shown("winnerLoserModal"));
}

TEST_F(Result, AGameOverThatDoesNotParseIsNotShownAtAll) {
    open();
    startDuel();
    json bad = gameOver(1, true, false);
    // "maybe" is no accepted flag, while all other fields stay valid. A screen that filled its
    // fields while reading would show some of them before it met this one.
    bad["player1Winner"] = "maybe";
    LogLines log;
    h->push("gameOver", bad);
    EXPECT_EQ(log.with("player1Winner"), 1);
    EXPECT_FALSE(duel().gameOver);
    EXPECT_FALSE(shown("winnerLoserModal"));
    EXPECT_EQ(h->textOf("player1Score"), "");
}

TEST_F(Result, TheButtonsGoHomeSearchAgainAskForARematchAndAFriend) {
    open();
    startDuel();
    h->push("gameOver", gameOver(1, true, false));
    h->advance(0.5);
    h->press("sendRevenge");
    h->press("sendFriendRequest");
    // Both requests carry the opponent's stored id, here "77", as text.
    EXPECT_EQ((*h->server().lastEmitted("sendRevenge")->data)["id"], "77");
    EXPECT_EQ((*h->server().lastEmitted("oyuncuArkadasIstegiGonder")->data)["id"], "77");
    h->push("successRequestSend");
    ASSERT_EQ(h->popups().size(), 1u);
    EXPECT_EQ(
        h->popups().back()->find("Popup/Content/Text")->getComponent<GetLanguageText>()->textName(),
        "sendedFriendRequest");
    h->advance(0.5);
    // Closes the confirmation through its own button before the next button of the result is
    // pressed.
    h->tap("FrontCanvas/SmallPopup/Popup/Buttons/Button1");
    h->advance(0.5);

    h->press("nextButton");
    h->step();
    EXPECT_EQ(h->world().currentSceneName(), scene::MainMenu);
    // The preference is checked one frame after the scene name, which gives the new menu time to
    // take the page over and set it back to 0.
    h->step();
    EXPECT_EQ(prefGet(h->prefs(), pref::activeVsPage), 0) << "the new menu took it";

    // The first result screen is gone after nextButton, so homeButton needs a second duel played
    // to its end.
    open([](Prefs& p) { prefSet(p, pref::rakipID, ""); });
    startDuel();
    h->push("gameOver", gameOver(1, true, false));
    h->advance(0.5);
    h->press("sendRevenge");
    EXPECT_EQ((*h->server().lastEmitted("sendRevenge")->data)["id"], "");
    h->press("homeButton");
    h->step();
    EXPECT_EQ(h->world().currentSceneName(), scene::MainMenu);
    EXPECT_EQ(prefGet(h->prefs(), pref::activeVsPage), 0);
}

}  // namespace
}  // namespace wordsky::duel_test
