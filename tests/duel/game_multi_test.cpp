// The duel screen's rounds on the real game: its creation, the countdown, the words and their
// pictures, picks and misses, the verdicts and the clock between them.
#include "duel/game_multi.h"

#include <set>

#include "core/languages.h"
#include "core/words_system.h"
#include "duel_test_support.h"
#include "engine/camera.h"
#include "engine/ui/graphic.h"
#include "solo/sprite_touch.h"

namespace wordsky::duel_test {
namespace {

using Rounds = DuelScreen;

// The friend flag is stored as text: "0" shows the button for adding the opponent as a friend and
// "1" hides it.
TEST_F(Rounds, ItAsksForTheJokersThenSaysItIsReadyAndShowsBothPlayers) {
    struct Case {
        const char* friendFlag;
        bool addFriendShown;
    } cases[] = {{"0", true}, {"1", false}};
    for (const auto& c : cases) {
        open([&](Prefs& p) { prefSet(p, pref::rakipArkadasmi, c.friendFlag); });
        h->advance(0.2);
        // Keeps just the two names whose order matters, so that other events sent in between, such
        // as pings, do not break the comparison. A repeated userProfile or imReady3 would still
        // fail it.
        std::vector<std::string> sent;
        for (const auto& name : h->server().emittedNames()) {
            if (name == "userProfile" || name == "imReady3") sent.push_back(name);
        }
        EXPECT_EQ(sent, (std::vector<std::string>{"userProfile", "imReady3"}));
        EXPECT_EQ(h->textOf("yourName"), "Kestrel42");
        EXPECT_EQ(h->textOf("rakipName"), "Owl friend");
        EXPECT_EQ(node("yourImage").getComponent<Image>()->sprite(), "Images/Karakterler/Fox");
        EXPECT_EQ(node("rakipImage").getComponent<Image>()->sprite(), "Images/Karakterler/Owl");
        EXPECT_EQ(node("addFriendButton").activeSelf(), c.addFriendShown) << c.friendFlag;
        EXPECT_EQ(h->world().device().sleepTimeout(), -1);
    }
}

TEST_F(Rounds, TheCountdownShowsEachStepAndTheStartShowsTheFirstWordWithoutClosingACard) {
    open();
    EXPECT_FALSE(shown("CountDown")) << "nothing to count before the server starts";
    struct Step {
        const char* event;
        const char* number;
        const char* clip;
    } steps[] = {{"go3", "3", "SoundEffects/Duel/numberCountDown"},
                 {"go2", "2", "SoundEffects/Duel/numberCountDown"},
                 {"go1", "1", "SoundEffects/Duel/numberCountDown"},
                 {"go", "GO!", "SoundEffects/Duel/goCountDown"}};
    for (const auto& step : steps) {
        h->push(step.event);
        EXPECT_TRUE(shown("CountDown")) << step.event;
        EXPECT_EQ(h->textOf("Number"), step.number) << step.event;
        EXPECT_EQ(state("CountDown"), "3_2_1_GO");
        EXPECT_EQ(lastPlayed("effectSound"), step.clip) << step.event;
        // The flag must stay false through all four steps, "go" included. It is the later "start"
        // event, which also brings the first words, that opens the round.
        EXPECT_FALSE(duel().gameStarted) << "a pick before the start is ignored";
        h->advance(0.5);
    }
    h->push("start", words(10, 11, 12));
    EXPECT_TRUE(duel().gameStarted);
    EXPECT_FALSE(shown("CountDown"));
    // Hiding the countdown is checked twice, by its visibility and by its Image being disabled.
    EXPECT_FALSE(node("CountDown").getComponent<Image>()->enabled());
    EXPECT_NE(state("InfoCard"), "CloseCard") << "no card to close before the first word";

    // The verdict opens the card, so the following word has something to close. The first word had
    // not, and closing there would have played the closing state on a card that was never opened.
    h->push("earnSuccessWord");
    h->push("newWord", words(13, 14, 15));
    EXPECT_EQ(state("InfoCard"), "CloseCard") << "every later word closes the verdict's card";
}

TEST_F(Rounds, AWordShowsItsTargetTextThePicturesByThePlaceTableAndItsPronunciation) {
    open();
    startDuel(words(20, 21, 22));
    // This local hides the fixture's words() helper, which is why the call inside the loop is
    // written with DuelScreen:: in front.
    WordsSystem& words = h->world().services().get<WordsSystem>();
    std::set<int> placesSeen;
    for (int round = 0; round < 12; ++round) {
        // Three consecutive ids per round, without overlap: round 0 uses 30 to 32, round 1 uses 33
        // to 35 and round 11 uses 63 to 65. A picture left over from the round before would
        // therefore show up as a wrong id.
        const int right = 30 + round * 3;
        h->push("newWord", DuelScreen::words(right, right + 1, right + 2));
        const int place = duel().truePlace;
        // Both bounds are ASSERTs because place - 1 is used as an index into the three rows of the
        // table below.
        ASSERT_GE(place, 1);
        ASSERT_LE(place, 3);
        placesSeen.insert(place);
        // The right word at its place; the wrong ones keep their order around it.
        const int expected[3][3] = {{right, right + 1, right + 2},
                                    {right + 1, right, right + 2},
                                    {right + 1, right + 2, right}};
        for (int p = 1; p <= 3; ++p) {
            const Node& picture = duel().picture(p);
            // Rows are the place of the right word and columns the place looked at, both moved
            // from 1-based to 0-based. With right = 30 and place 2 the second row applies, so the
            // pictures from place 1 to 3 are 31, 30 and 32.
            const int id = expected[place - 1][p - 1];
            EXPECT_EQ(picture.getComponent<SpriteTouch>()->wordID, id) << "place " << p;
            EXPECT_EQ(picture.getComponent<SpriteRenderer>()->sprite(),
                      "Words/Images/" + words.getWord(id).english);
        }
        const Word& w = words.getWord(right);
        EXPECT_EQ(h->textOf("wordText"), w.turkish) << "the target language is Turkish";
        // The pronunciation clip is found through the English word, as folder and as file name,
        // with the target language added at the end.
        EXPECT_EQ(node("textSound").getComponent<AudioSource>()->clip(),
                  "Words/Sounds/" + w.english + "/" + w.english + "_Turkish");
        EXPECT_EQ(duel().dogruKelimeID, right);
        EXPECT_FALSE(duel().isAnswered);
    }
    EXPECT_EQ(placesSeen.size(), 3u) << "the right picture moves between the places";
}

TEST_F(Rounds, ThePicturesGrowRiseAndFallAndAMissIsReportedOnce) {
    open();
    startDuel();
    const float before = duel().picture(1).scale.x;
    EXPECT_LT(before, 0.01f) << "a new word's pictures start from nothing";
    h->step();
    // One frame adds 0.002 to the scale whatever the time scale is. That is why the pictures can
    // still grow while the clock stands, which the timeout test below relies on.
    EXPECT_NEAR(duel().picture(1).scale.x - before, 0.002f, 1e-6) << "growth is per frame";
    grow();
    ASSERT_TRUE(h->runUntil([&] { return duel().picture(1).position.y > -3.0f; }, 3.0))
        << "the pictures rise into view";
    // Nobody taps in this test, so the fall below the line is what sends iClicked, with "-1" in
    // place of a word id.
    ASSERT_TRUE(h->runUntil([&] { return emitted("iClicked") > 0; }, 10.0))
        << "and fall back below the line";
    EXPECT_EQ((*h->server().lastEmitted("iClicked")->data)["word"], "-1");
    // The pictures stay below the line for this further second, and the report must not be
    // repeated.
    h->advance(1.0);
    EXPECT_EQ(emitted("iClicked"), 1);
}

TEST_F(Rounds, AWordThatTimesOutRegrowsWhileTheClockStopsAndReportsTheMissOnce) {
    open();
    startDuel();
    grow();
    h->push("earnTimeoutWord");
    EXPECT_EQ(timeScale(), 0.0);
    EXPECT_EQ(emitted("imReadyForNewWord"), 1);
    EXPECT_TRUE(shown("InfoCard"));
    // The hourglass is shown and hidden through its scale, 1 or 0, and not by switching the node
    // on and off.
    EXPECT_FLOAT_EQ(node("sandClock").scale.x, 1.0f) << "a missed word shows the hourglass";
    EXPECT_EQ(lastPlayed("effectSound"), "SoundEffects/wrongAnswer");
    // The reset pictures grow again below the line, with the clock stopped.
    ASSERT_TRUE(h->runUntil([&] { return emitted("iClicked") > 0; }, 2.0));
    // The height is compared with a small tolerance of 0.01 to show that the pictures did not rise
    // before the report.
    EXPECT_LE(duel().picture(1).position.y, FlyingPictures::kStartY + 0.01f);
    EXPECT_EQ(timeScale(), 0.0);
    EXPECT_EQ((*h->server().lastEmitted("iClicked")->data)["word"], "-1");
    h->advance(2.0);
    EXPECT_EQ(emitted("iClicked"), 1) << "one iClicked for the word";
}

TEST_F(Rounds, ATapPicksOnceAndTheVerdictsShowTheirCards) {
    open();
    startDuel();
    grow();
    const int place = duel().truePlace;
    // The pointer's press is also the frame's first touch: one pick.
    tapPicture(place);
    h->advance(0.2);
    ASSERT_EQ(emitted("iClicked"), 1);
    // The tap went to truePlace, so the id sent is the right word's, 10 in the words startDuel
    // uses by default.
    EXPECT_EQ((*h->server().lastEmitted("iClicked")->data)["word"], "10");
    EXPECT_FALSE(duel().wordClickedWaitResponse);
    // Moves on to the next place in a circle: 1 gives 2, 2 gives 3 and 3 gives 1. The second tap
    // thus lands on a different picture, and a wrong one.
    tapPicture(place % 3 + 1);
    EXPECT_EQ(emitted("iClicked"), 1) << "the word is answered";

    // The field face names a node whose Image colour the card must take over. Comparing with that
    // node keeps the test free of fixed colour values.
    struct Verdict {
        const char* event;
        const char* face;
        bool sandClock;
        const char* clip;
    } verdicts[] = {
        {"earnSuccessWord", "trueCardSprite", false, "SoundEffects/correctAnswer"},
        {"earnFailWord", "wrongCardSprite", true, "SoundEffects/wrongAnswer"},
        {"earnTimeoutWord", "timeoutCardSprite", true, "SoundEffects/wrongAnswer"},
    };
    WordsSystem& words = h->world().services().get<WordsSystem>();
    int word = 40;
    for (const auto& v : verdicts) {
        // Each verdict needs a fresh word, because the last one was answered or closed. The new
        // word also starts the clock again and hides the hourglass, which the next checks confirm.
        h->push("newWord", DuelScreen::words(word, word + 1, word + 2));
        EXPECT_EQ(timeScale(), 1.0);
        EXPECT_FLOAT_EQ(node("sandClock").scale.x, 0.0f);
        EXPECT_TRUE(shown("wordText"));
        // The count grows over the whole test, so each verdict is measured by the difference,
        // which must be exactly one.
        const int readyBefore = emitted("imReadyForNewWord");
        h->push(v.event);
        EXPECT_EQ(state("InfoCard"), "OpenCard") << v.event;
        EXPECT_EQ(node("InfoCard").getComponent<Image>()->color(),
                  node(v.face).getComponent<Image>()->color())
            << v.event;
        EXPECT_EQ(h->textOf("NativeLanguageWord"), words.getWord(word).english);
        EXPECT_EQ(node("Word_Image").getComponent<Image>()->sprite(),
                  "Words/Images/" + words.getWord(word).english);
        EXPECT_FLOAT_EQ(node("sandClock").scale.x, v.sandClock ? 1.0f : 0.0f) << v.event;
        EXPECT_EQ(lastPlayed("effectSound"), v.clip);
        EXPECT_FALSE(shown("wordText"));
        EXPECT_EQ(emitted("imReadyForNewWord"), readyBefore + 1);
        EXPECT_EQ(timeScale(), 0.0) << "the clock waits for the next word";
        EXPECT_FLOAT_EQ(duel().picture(1).position.y, FlyingPictures::kStartY);
        word += 3;
    }
}

TEST_F(Rounds, KeysPickThePicturesByPlace) {
    open();
    startDuel();
    grow();
    const int place = duel().truePlace;
    const Key keys[3] = {Key::Digit1, Key::Digit2, Key::Digit3};
    // The keys follow the place on the screen and not the word: if the right picture is at place
    // 3, Digit3 is pressed.
    h->actions().pressKey(keys[place - 1]);
    ASSERT_EQ(emitted("iClicked"), 1);
    EXPECT_EQ((*h->server().lastEmitted("iClicked")->data)["word"], "10");
}

TEST_F(Rounds, WithThePausePanelOpenPicksAreIgnoredButTheRoundRunsAndTheMissIsReported) {
    open();
    startDuel();
    grow();
    // The player's own pause differs from the server's gamePause: picks are blocked, but the time
    // scale stays 1 and the pictures keep flying.
    h->press("pauseButton");
    EXPECT_FALSE(duel().isTouchableWord);
    EXPECT_TRUE(shown("pauseBg"));
    EXPECT_EQ(timeScale(), 1.0) << "the duel goes on behind the panel";
    h->actions().pressKey(Key::Digit1);
    EXPECT_EQ(emitted("iClicked"), 0);
    // The blocked key press must not count as an answer. The word stays open until its pictures
    // fall, and then the usual "-1" goes out.
    ASSERT_TRUE(h->runUntil([&] { return emitted("iClicked") > 0; }, 10.0));
    EXPECT_EQ((*h->server().lastEmitted("iClicked")->data)["word"], "-1");
    h->press("playButton");
    EXPECT_TRUE(duel().isTouchableWord);
    EXPECT_FALSE(shown("pauseBg"));
}

TEST_F(Rounds, AVerdictWhilePausedOnlyResetsThePictures) {
    open();
    startDuel();
    grow();
    // The word is answered before the pause, so the verdict that arrives next belongs to a real
    // pick.
    tapPicture(duel().truePlace);
    h->push("gamePause");
    EXPECT_EQ(timeScale(), 0.0);
    h->push("earnSuccessWord");
    EXPECT_FALSE(shown("InfoCard"));
    // No readiness may be sent during the pause. It belongs to the verdict that is shown after the
    // resume, and is counted once there.
    EXPECT_EQ(emitted("imReadyForNewWord"), 0);
    EXPECT_NE(lastPlayed("effectSound"), "SoundEffects/correctAnswer");
    EXPECT_EQ(timeScale(), 0.0);
    EXPECT_FLOAT_EQ(duel().picture(2).position.y, FlyingPictures::kStartY);
    // Resumed, the server sends the verdict it held.
    h->push("gameResume");
    EXPECT_EQ(timeScale(), 1.0);
    h->push("earnSuccessWord");
    EXPECT_TRUE(shown("InfoCard"));
    EXPECT_EQ(emitted("imReadyForNewWord"), 1);
}

TEST_F(Rounds, TheClockAndBothScoresShowTheServersTexts) {
    open();
    h->push("timeLeft", json{{"time", "42"}});
    // One score comes as a number and the other as text. "085" keeps its leading zero, unlike the
    // scores of the result panel, which are read as numbers.
    h->push("nowScore", json{{"myScore", 120}, {"opponentScore", "085"}});
    EXPECT_EQ(h->textOf("timeText"), "42");
    EXPECT_EQ(h->textOf("scoreText"), "120");
    EXPECT_EQ(h->textOf("rakipScoreText"), "085") << "shown unchanged";
}

TEST_F(Rounds, TheLatencyProbeSendsPingsOnTheGameClockAndColoursTheAnswer) {
    open();
    // With the first ping at once and one more each second, 2.1 seconds cover the pings at about
    // 0, 1 and 2 seconds.
    h->advance(2.1);
    const int pings = emitted("ping");
    EXPECT_GE(pings, 3) << "at once, then every second";
    startDuel();
    grow();
    // A verdict is used here as the way to stop the clock, since it sets the time scale to 0 until
    // the next word.
    h->push("earnTimeoutWord");
    ASSERT_EQ(timeScale(), 0.0);
    const int stopped = emitted("ping");
    h->advance(3.0);
    EXPECT_EQ(emitted("ping"), stopped) << "idle while the clock stands";

    // The clock stands, so the measured time is the one set here.
    const double now = h->world().clock().time();
    struct Case {
        double elapsed;
        const char* text;
        bool red;
    } cases[] = {
        {0.1485, "149", false}, {0.1495, "150", true}, {0.4, "400", true}, {-0.2, "", false}};
    for (const auto& c : cases) {
        // Moves the start of the ping back by a chosen time instead of waiting. 0.1485 seconds are
        // 148.5 ms, shown as 149 and not red; 0.1495 seconds are 149.5 ms, shown as 150 and red.
        // The limit therefore lies at 150 on the rounded value.
        duel().pingStartTime = now - c.elapsed;
        h->push("pong");
        EXPECT_EQ(h->textOf("pingText"), c.text) << c.elapsed;
        if (*c.text) {
            const Color colour = node("pingText").getComponent<Text>()->color();
            // Red is recognised by a green channel below one half, so the exact shade can change
            // without breaking the test.
            EXPECT_EQ(colour.g < 0.5f, c.red) << c.elapsed;
        }
    }
}

}  // namespace
}  // namespace wordsky::duel_test
