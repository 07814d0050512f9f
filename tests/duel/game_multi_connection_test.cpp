// The duel screen's pauses, connection losses, re-logins and leaving, and the events it
// refuses.
#include "core/get_language_text.h"
#include "core/languages.h"
#include "duel_test_support.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace wordsky::duel_test {
namespace {

using Connection = DuelScreen;

// Built from the hub's own texts, so the tests hold in whatever language is set. The blank line
// and the space after it are part of the comparison.
std::string waitingText(harness::GameHarness& h, int seconds) {
    Languages& hub = h.hub();
    return hub.GetText("opponentWaitingPopupText") + "\n\n " + hub.GetText("left_time") + ": " +
           std::to_string(seconds);
}

// A missing popup or text node gives an empty string, so the caller's comparison fails instead of
// the test crashing.
std::string popupText(Node* popup) {
    Node* text = popup ? popup->find("Popup/Content/Text") : nullptr;
    return text ? text->getComponent<Text>()->text() : "";
}

// Keeps the pointer of the first popup to tell reuse from replacement: the second pause must
// change the text of that same node and leave the popup count at one.
TEST_F(Connection, APauseOpensTheWaitingPopupAndASecondPauseReopensItFromFifteen) {
    open();
    startDuel();
    h->push("gamePause");
    EXPECT_TRUE(duel().isPaused);
    EXPECT_EQ(timeScale(), 0.0);
    EXPECT_TRUE(shown("pauseBg"));
    Node* popup = duel().opponentWaitingPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popupText(popup), waitingText(*h, 15));
    EXPECT_EQ(h->popups().size(), 1u);
    for (const char* hidden :
         {"Popup/Buttons/Button1", "Popup/Buttons/Button2", "Popup/Header/CloseButton"})
        EXPECT_FALSE(popup->find(hidden)->activeSelf()) << "the player cannot dismiss it";
    // The server sends the seconds as a string; the popup shows them in place of the 15 it opened
    // with.
    h->push("opponentWaitingCountdown", json{{"timeleft", "9"}});
    EXPECT_EQ(popupText(popup), waitingText(*h, 9));

    // Comes while the popup shows 9, so a return to 15 proves that the second pause restarts the
    // displayed count.
    h->push("gamePause");
    EXPECT_EQ(duel().opponentWaitingPopup(), popup) << "the same popup";
    EXPECT_EQ(popupText(popup), waitingText(*h, 15));
    EXPECT_EQ(h->popups().size(), 1u);

    h->push("gameResume");
    EXPECT_FALSE(duel().isPaused);
    EXPECT_EQ(timeScale(), 1.0);
    EXPECT_FALSE(shown("pauseBg"));
    // The popup takes a moment to close after the resume, so its pointer is checked only after
    // half a second.
    h->advance(0.5);
    EXPECT_EQ(duel().opponentWaitingPopup(), nullptr) << "closed and gone";
    // A resume without a popup still restarts the duel.
    h->push("gameResume");
    EXPECT_EQ(timeScale(), 1.0);
}

TEST_F(Connection, TheWarningStartsAtFiveAndStopsOnlyAboveFiveOrAtTheEnd) {
    open();
    startDuel();
    h->push("gamePause");
    auto* warning = node("lastFiveSecondSound").getComponent<AudioSource>();
    // The order matters: the second 5 shows that a rising count keeps the sound, 6 then stops a
    // sound that was playing, and 3 starts it again so that the resume below finds it on.
    struct Step {
        const char* timeleft;
        bool playing;
    } steps[] = {{"7", false}, {"6", false}, {"5", true}, {"4", true},
                 {"5", true},  {"6", false}, {"3", true}};
    for (const auto& step : steps) {
        h->push("opponentWaitingCountdown", json{{"timeleft", step.timeleft}});
        EXPECT_EQ(warning->isPlaying(), step.playing) << step.timeleft;
    }
    h->push("gameResume");
    EXPECT_TRUE(warning->isPlaying()) << "a resume does not stop it";
    // Neither player is marked as winner here, so the sound has to stop even when the duel ends
    // without one.
    h->push("gameOver", json{{"yourScore", "0"},
                             {"yourTrueCount", "0"},
                             {"yourFalseCount", "0"},
                             {"yourName", "Kestrel42"},
                             {"yourLP", "+0"},
                             {"yourTP", "+0"},
                             {"opoonentScore", "0"},
                             {"opoonentTrueCount", "0"},
                             {"opoonentFalseCount", "0"},
                             {"opoonentName", "Owl friend"},
                             {"opponentLP", "+0"},
                             {"opponentTP", "+0"},
                             {"opponentDisconnected", "false"},
                             {"yourPlayerNumber", "1"},
                             {"player1Winner", "false"},
                             {"player2Winner", "false"}});
    EXPECT_FALSE(warning->isPlaying()) << "the end stops it";
}

TEST_F(Connection, ALostConnectionPausesAndTheReconnectionLogsInTwiceAndGoesOn) {
    // These stored values must come back in the login sent after the reconnection, with the
    // underage flag still the string "False".
    open([](Prefs& p) {
        prefSet(p, pref::socialLocalUserId, "gs-1");
        prefSet(p, pref::socialLocalUserUsername, "Kestrel");
        prefSet(p, pref::socialLocalUserUnderage, "False");
    });
    startDuel();
    LogLines log;
    h->server().dropConnection();
    // The loss is noticed some frames after the drop, so the test waits for the pause instead of
    // checking at once.
    ASSERT_TRUE(h->runUntil([&] { return duel().isPaused; }, 5.0));
    EXPECT_EQ(log.with("Bağlantı Koptu"), 1);
    EXPECT_NE(duel().opponentWaitingPopup(), nullptr);
    EXPECT_EQ(h->world().currentSceneName(), scene::GameMulti) << "the duel handles its loss";
    // Cleared here so that the ping count covers just the two seconds spent offline.
    h->server().clearEmitted();
    h->advance(2.0);
    EXPECT_EQ(emitted("ping"), 0) << "no probe while disconnected";

    h->server().restoreConnection();
    // The session raises "open" for the socket and for the session: two logins.
    ASSERT_TRUE(h->runUntil([&] { return emitted("login") >= 2; }, 15.0));
    EXPECT_EQ(log.with("Tekrar bağlanıldı"), 2);
    const json login = *h->server().lastEmitted("login")->data;
    EXPECT_EQ(login["deviceID"], h->world().device().uniqueId());
    EXPECT_EQ(login["applicationVersion"], h->world().device().applicationVersion());
    EXPECT_EQ(login["id"], "gs-1");
    EXPECT_EQ(login["google_or_apple"], "GOOGLE");
    EXPECT_EQ(login["username"], "Kestrel");
    EXPECT_EQ(login["underage"], "False");
    // One answer for each of the two logins. Each answer sends its own stillPlayingMyGame, hence
    // the count of two below.
    h->push("loginResponse", json{{"response", "true"}});
    h->push("loginResponse", json{{"response", "true"}});
    EXPECT_EQ(emitted("stillPlayingMyGame"), 2) << "each accepted login asks to go on";
    h->push("gameResume");
    EXPECT_FALSE(duel().isPaused);
    EXPECT_EQ(h->world().currentSceneName(), scene::GameMulti);
}

TEST_F(Connection, ARefusedLoginAndGameAlreadyOverLeadToTheSplash) {
    // A null value marks an event that is pushed without any data, which is how gameAlreadyOver
    // arrives here.
    for (const auto& [event, data] :
         {std::pair<const char*, json>{"loginResponse", {{"response", "false"}}},
          {"gameAlreadyOver", nullptr}}) {
        // Opening again replaces the whole harness, so the second event meets a running duel and
        // not the splash the first one led to.
        open();
        startDuel();
        if (data.is_null()) {
            h->push(event);
        } else {
            h->push(event, data);
        }
        h->step();
        EXPECT_EQ(h->world().currentSceneName(), scene::Splash) << event;
    }
}

TEST_F(Connection, AServerThatStaysAwayEndsInTheNotConnectedPopupAndTheWayBack) {
    open();
    startDuel();
    h->server().dropConnection();
    ASSERT_TRUE(h->runUntil([&] { return duel().isPaused; }, 5.0));
    // Time is counted from the moment the pause is seen. Three seconds short of the limit there is
    // one popup; four more seconds pass the limit by one, and the second popup appears on top of
    // the first.
    h->advance(GameMulti::kServerGoneSeconds - 3.0);
    EXPECT_EQ(h->popups().size(), 1u) << "only the waiting popup while it may come back";
    h->advance(4.0);
    ASSERT_EQ(h->popups().size(), 2u);
    Node* gone = h->popups().back();
    // Compares the key of the text, not its wording, so the check does not depend on the language.
    EXPECT_EQ(gone->find("Popup/Content/Text")->getComponent<GetLanguageText>()->textName(),
              "notConnected");
    h->tap("FrontCanvas/SmallPopup/Popup/Buttons/Button1");
    h->step();
    EXPECT_EQ(h->world().currentSceneName(), scene::Splash);
}

TEST_F(Connection, AReconnectionInTimeKeepsTheDuel) {
    open();
    startDuel();
    h->server().dropConnection();
    ASSERT_TRUE(h->runUntil([&] { return duel().isPaused; }, 5.0));
    h->advance(5.0);
    h->server().restoreConnection();
    ASSERT_TRUE(h->runUntil([&] { return emitted("login") >= 1; }, 15.0));
    // Waits the full limit once more after the login. A countdown that the reconnection had failed
    // to cancel would run out within this time and add a second popup.
    h->advance(GameMulti::kServerGoneSeconds);
    EXPECT_EQ(h->popups().size(), 1u) << "no not-connected popup once the server is back";
    EXPECT_EQ(h->world().currentSceneName(), scene::GameMulti);
}

TEST_F(Connection, CloseAfterTheEndOnlyWritesItsLine) {
    open();
    startDuel();
    h->push("gameOver", json{{"yourScore", "10"},
                             {"yourTrueCount", "1"},
                             {"yourFalseCount", "0"},
                             {"yourName", "Kestrel42"},
                             {"yourLP", "+5"},
                             {"yourTP", "+20"},
                             {"opoonentScore", "0"},
                             {"opoonentTrueCount", "0"},
                             {"opoonentFalseCount", "1"},
                             {"opoonentName", "Owl friend"},
                             {"opponentLP", "-5"},
                             {"opponentTP", "+0"},
                             {"opponentDisconnected", "false"},
                             {"yourPlayerNumber", "1"},
                             {"player1Winner", "true"},
                             {"player2Winner", "false"}});
    // Installed after the end of the duel, so it collects the lines of the connection loss alone.
    LogLines log;
    // The count is remembered rather than assumed to be zero: what matters is that the loss adds
    // no popup.
    const std::size_t popups = h->popups().size();
    h->server().dropConnection();
    // The log line is the only sign to wait for, because after the end a loss neither pauses the
    // duel nor opens a popup.
    ASSERT_TRUE(h->runUntil([&] { return log.with("Bağlantı Koptu") == 1; }, 5.0));
    h->advance(GameMulti::kServerGoneSeconds + 1.0);
    EXPECT_EQ(duel().opponentWaitingPopup(), nullptr);
    EXPECT_EQ(h->popups().size(), popups);
    EXPECT_TRUE(shown("winnerLoserModal"));
    EXPECT_EQ(h->world().currentSceneName(), scene::GameMulti);
}

TEST_F(Connection, LeavingAsksFirstAndOnlyWhileConnected) {
    open();
    startDuel();
    h->press("pauseButton");
    h->press("pauseHomeButton");
    ASSERT_EQ(h->popups().size(), 1u);
    // Button2 cancels and Button1 confirms. The request to leave goes out only on the
    // confirmation, so the emitted count stays at 0 here and becomes 1 below.
    h->tap("FrontCanvas/SmallPopup/Popup/Buttons/Button2");
    h->advance(0.5);
    EXPECT_TRUE(h->popups().empty()) << "cancel closes it";
    EXPECT_EQ(emitted("iWantLeaveMultiGame"), 0);

    h->press("pauseHomeButton");
    h->tap("FrontCanvas/SmallPopup/Popup/Buttons/Button1");
    h->advance(0.5);
    EXPECT_EQ(emitted("iWantLeaveMultiGame"), 1);
    EXPECT_TRUE(h->popups().empty());
    EXPECT_EQ(h->world().currentSceneName(), scene::GameMulti) << "the server ends the duel";

    h->server().dropConnection();
    // The session must already report the loss before the leave button is tried, since that state
    // is what the button depends on.
    ASSERT_TRUE(h->runUntil([&] { return !h->session().IsConnected(); }, 5.0));
    h->press("playButton");
    // Called directly, so the method itself has to refuse while disconnected, whether or not the
    // button could be pressed.
    duel().pauseHomeButton();
    h->step();
    EXPECT_EQ(h->popups().size(), 1u) << "only the waiting popup: the leave button does nothing";
}

// Time and score are first set to known values by valid events, so that a bad event which gets
// through shows up as a change from 50 or 30.
TEST_F(Connection, EventsWithMissingOrMistypedFieldsChangeNothingAndWriteOneLine) {
    open();
    startDuel(words(10, 11, 12));
    h->push("timeLeft", json{{"time", "50"}});
    h->push("nowScore", json{{"myScore", "30"}, {"opponentScore", "20"}});
    const int word = duel().dogruKelimeID;
    // The rows cover a string in place of a number, a fraction, a missing field, an empty object
    // and a word where digits belong. A partly valid event counts as bad as a whole: nowScore with
    // just myScore "40" must leave the score at 30.
    const std::pair<const char*, json> bad[] = {
        {"newWord", {{"word1", "13"}, {"word2", 14}, {"word3", 15}}},
        {"newWord", {{"word1", 13}, {"word2", 14.5}, {"word3", 15}}},
        {"start", {{"word1", 13}, {"word2", 14}}},
        {"timeLeft", json::object()},
        {"nowScore", {{"myScore", "40"}}},
        {"opponentWaitingCountdown", {{"timeleft", "soon"}}},
        {"loginResponse", json::object()},
    };
    LogLines log;
    for (const auto& [event, data] : bad) {
        // Taken anew for each event, so each must write exactly one line. The log keeps at most
        // 256 lines, and a count can grow only while it holds fewer.
        const auto before = log.count();
        h->push(event, data);
        h->advance(0.1);
        EXPECT_EQ(log.count(), before + 1) << event << " " << data;
        // All of these are checked after every event, so one that disturbs something other than
        // its own field is caught too.
        EXPECT_EQ(duel().dogruKelimeID, word) << event;
        EXPECT_EQ(h->textOf("timeText"), "50") << event;
        EXPECT_EQ(h->textOf("scoreText"), "30") << event;
        EXPECT_EQ(h->world().currentSceneName(), scene::GameMulti) << event;
        EXPECT_FALSE(duel().isPaused) << event;
    }
}

// The duel is opened but not started, so there is no word for the verdict to apply to.
TEST_F(Connection, AVerdictBeforeAnyWordIsIgnored) {
    open();
    LogLines log;
    h->push("earnSuccessWord");
    EXPECT_EQ(log.with("before any word"), 1);
    EXPECT_FALSE(shown("InfoCard"));
    EXPECT_EQ(emitted("imReadyForNewWord"), 0);
    // A verdict on a real word stops the game clock until the next word. A scale of 1 shows that
    // the ignored one did not, as no new word would come to restart it.
    EXPECT_EQ(timeScale(), 1.0);
}

}  // namespace
}  // namespace wordsky::duel_test
