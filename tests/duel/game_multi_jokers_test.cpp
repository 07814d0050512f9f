// The duel's jokers and emojis on the real game: owned counts, once a duel, the box, the
// indicators on both sides, the ice and its taps, the end of the effects at each reset, and the
// emoji bubbles on the game clock.
#include "duel_test_support.h"
#include "engine/ui/graphic.h"

namespace wordsky::duel_test {
namespace {

using Jokers = DuelScreen;

// The three counts as the userProfile event carries them, in the same order as kJokers: dimming,
// freeze, time.
json owned(int dimming, int freeze, int time) {
    return {{"joker_ekrankarartma", dimming}, {"joker_buz", freeze}, {"joker_sureuzat", time}};
}

const char* const kJokers[3] = {"OzelGuc_EkranKarartma", "OzelGuc_KelimeBuz", "OzelGuc_SureUzat"};

TEST_F(Jokers, AJokerNotOwnedNeverShowsAndOneOwnedFiveTimesPlaysOnce) {
    open();
    h->push("userProfile", owned(0, 5, 1));
    EXPECT_FALSE(node(kJokers[0]).activeSelf());
    // A count of 0 marks the joker as used from the outset, so the flag that limits a joker to
    // once a duel also blocks one that is not owned.
    EXPECT_TRUE(duel().OzelGuc_EkranKarartmaUsed);
    EXPECT_TRUE(node(kJokers[1]).activeSelf());
    startDuel();
    h->press("jokerOpenClose");
    h->advance(0.4);
    EXPECT_TRUE(duel().isJokerOpen);
    h->press("OzelGuc_KelimeBuz");
    EXPECT_EQ(emitted("OzelGuc_KelimeBuz"), 1);
    EXPECT_FALSE(node(kJokers[1]).activeSelf());
    EXPECT_TRUE(duel().player2IceFeelOpened);
    // player2 is the opponent's side: a joker played here shows its indicator there.
    EXPECT_EQ(state("Canvas/player2JokerFeeling/iceFeeling"), "Open_iceFeeling");
    // Direct calls go past the hidden buttons, so the methods themselves have to refuse. Four
    // freezes are still owned, yet the emitted count stays at 1.
    duel().OzelGuc_KelimeBuz();
    duel().OzelGuc_EkranKarartma();
    EXPECT_EQ(emitted("OzelGuc_KelimeBuz"), 1) << "once a duel";
    EXPECT_EQ(emitted("OzelGuc_EkranKarartma"), 0) << "none owned";
    EXPECT_TRUE(shown("jokerBTN")) << "the time joker is left";
}

TEST_F(Jokers, TheLastJokerClosesTheBoxAndOwningNoneLeavesTheButtonWithAnEmptyBox) {
    open();
    // Two of one kind still make one playable joker, so this single press is already the last and
    // closes the box.
    h->push("userProfile", owned(0, 0, 2));
    startDuel();
    h->press("jokerOpenClose");
    h->advance(0.4);
    h->press("OzelGuc_SureUzat");
    EXPECT_EQ(emitted("OzelGuc_SureUzat"), 1);
    EXPECT_EQ(state("extendTimeFeeling"), "extendTimeFeeling");
    EXPECT_FALSE(node("jokerBTN").activeSelf());
    EXPECT_EQ(state("jokerBox"), "CloseJokerBox");
    EXPECT_FALSE(duel().isJokerOpen);

    open();
    // Owning none from the beginning differs from playing the last one: the button is hidden by
    // the play, not by the counts.
    h->push("userProfile", owned(0, 0, 0));
    EXPECT_TRUE(shown("jokerBTN"));
    h->press("jokerOpenClose");
    h->advance(0.4);
    EXPECT_TRUE(shown("jokerBox"));
    for (const char* joker : kJokers) EXPECT_FALSE(shown(joker)) << joker;
}

TEST_F(Jokers, JokersWaitForTheStartAndStopWithTheDuelsPauseButNotThePlayersOwn) {
    open();
    h->push("userProfile", owned(1, 1, 1));
    // Invoked by name instead of through the buttons, so the refusal before the start does not
    // depend on what is shown.
    for (const char* joker : kJokers) duel().operations().call(joker, "");
    EXPECT_EQ(emitted("OzelGuc_EkranKarartma") + emitted("OzelGuc_KelimeBuz") +
                  emitted("OzelGuc_SureUzat"),
              0)
        << "before the start";
    startDuel();
    h->push("gamePause");
    duel().OzelGuc_EkranKarartma();
    EXPECT_EQ(emitted("OzelGuc_EkranKarartma"), 0) << "while the duel is paused";
    h->push("gameResume");
    // Lets the waiting popup close before the player's own pause button is pressed.
    h->advance(0.5);
    h->press("pauseButton");
    duel().OzelGuc_EkranKarartma();
    EXPECT_EQ(emitted("OzelGuc_EkranKarartma"), 1) << "the player's pause panel does not stop it";
    EXPECT_EQ(state("Canvas/player2JokerFeeling/screenDimmingFeeling"),
              "Open_screenDimmingFeeling");
}

TEST_F(Jokers, TheOpponentsJokersShowOnThisSideAndEndAtTheNextReset) {
    open();
    startDuel();
    // The same event name travels both ways: emitted when this player uses the joker, pushed by
    // the server when the opponent does. Pushed ones act on the player1 side.
    h->push("OzelGuc_EkranKarartma");
    EXPECT_TRUE(shown("ekranKarartBG"));
    EXPECT_EQ(state("Canvas/player1JokerFeeling/screenDimmingFeeling"),
              "Open_screenDimmingFeeling");
    h->push("OzelGuc_SureUzat");
    EXPECT_EQ(state("extendTimeFeeling"), "extendTimeFeeling");
    h->push("OzelGuc_KelimeBuz");
    EXPECT_TRUE(duel().isIced);
    EXPECT_FLOAT_EQ(node("Ice2").scale.x, GameMulti::kIceScale);
    EXPECT_EQ(state("Canvas/player1JokerFeeling/iceFeeling"), "Open_iceFeeling");
    // This player's own joker shows on the opponent's side.
    h->push("userProfile", owned(1, 1, 1));
    duel().OzelGuc_EkranKarartma();

    // A wrong answer's verdict is the reset here. It has to close the indicators on both sides,
    // including the one this player's own joker has just opened.
    h->push("earnFailWord");
    EXPECT_FALSE(shown("ekranKarartBG"));
    EXPECT_EQ(state("Canvas/player1JokerFeeling/screenDimmingFeeling"),
              "Close_screenDimmingFeeling");
    EXPECT_EQ(state("Canvas/player1JokerFeeling/iceFeeling"), "Close_iceFeeling");
    EXPECT_EQ(state("Canvas/player2JokerFeeling/screenDimmingFeeling"),
              "Close_screenDimmingFeeling");
    EXPECT_FALSE(duel().isIced) << "a verdict removes the ice";
    EXPECT_FLOAT_EQ(node("Ice2").scale.x, 0.0f);
}

TEST_F(Jokers, TheFourthTapOnOnePlaceBreaksAllTheIceAndThreeOnEachBreakNothing) {
    open();
    startDuel();
    grow();
    h->push("OzelGuc_KelimeBuz");
    // Three taps on each place: the ice holds, and nothing is picked.
    for (int place = 1; place <= 3; ++place) {
        // Nine hits in all, yet the ice holds, because each place counts its own and breaks at its
        // fourth.
        for (int tap = 0; tap < 3; ++tap) duel().IceClicked(place);
    }
    EXPECT_TRUE(duel().isIced);
    EXPECT_EQ(lastPlayed("effectSound"), "SoundEffects/Duel/iceHit");
    EXPECT_EQ(duel().iceShotCount1, 3);
    EXPECT_EQ(emitted("iClicked"), 0);
    // A freeze on frozen pictures resets nothing.
    h->push("OzelGuc_KelimeBuz");
    EXPECT_EQ(duel().iceShotCount2, 3);
    // The fourth tap on place 2, a real one, breaks all three.
    tapPicture(2);
    EXPECT_FALSE(duel().isIced);
    EXPECT_EQ(lastPlayed("effectSound"), "SoundEffects/Duel/iceBreak");
    EXPECT_FLOAT_EQ(node("Ice1").scale.x, 0.0f);
    // Only the place that broke the ice starts again from 0; places 1 and 3 go on from 3.
    EXPECT_EQ(duel().iceShotCount2, 0);
    EXPECT_EQ(duel().iceShotCount1, 3) << "the other places keep their counts";
    EXPECT_EQ(emitted("iClicked"), 0) << "breaking the ice is no pick";
    // Now a tap picks.
    tapPicture(duel().truePlace);
    EXPECT_EQ(emitted("iClicked"), 1);
    // Counts last across freezes of one duel.
    h->push("earnSuccessWord");
    h->push("newWord", words(13, 14, 15));
    h->push("OzelGuc_KelimeBuz");
    // Place 1 still stands at 3, so this one hit is its fourth and breaks the new ice at once.
    duel().IceClicked(1);
    EXPECT_FALSE(duel().isIced) << "place 1 had three taps left from the last freeze";
}

TEST_F(Jokers, OneTapIsOneHitOnTheIce) {
    open();
    startDuel();
    grow();
    h->push("OzelGuc_KelimeBuz");
    // If press and touch were counted separately, this would read 2 and the ice would break on the
    // second tap instead of the fourth.
    tapPicture(3);
    EXPECT_EQ(duel().iceShotCount3, 1) << "the pointer's press and its touch are one tap";
}

TEST_F(Jokers, AFreezeBetweenVerdictAndWordStaysOnTheNextWordsPictures) {
    open();
    startDuel();
    h->push("earnSuccessWord");
    // The order is the point: a verdict removes the ice, so a freeze that comes after it has to
    // survive the arrival of the next word.
    h->push("OzelGuc_KelimeBuz");
    h->push("newWord", words(13, 14, 15));
    EXPECT_TRUE(duel().isIced);
    grow();
    EXPECT_FLOAT_EQ(node("Ice1").scale.x, GameMulti::kIceScale);
    EXPECT_FALSE(duel().player1IceFeelOpened) << "its indicator ends with the reset";
    tapPicture(duel().truePlace);
    EXPECT_EQ(emitted("iClicked"), 0) << "the tap hit the ice";
}

TEST_F(Jokers, EmojisShowOnBothSidesForTwoSecondsOfGameClockAfterTheLatest) {
    open();
    h->press("emojiOpenClose");
    h->advance(0.4);
    EXPECT_TRUE(duel().isEmojiOpen);
    h->press("sendEmoji:3");
    ASSERT_EQ(emitted("sendEmoji"), 1);
    // The ID goes out as a string. On the way in, both a string and a number are accepted, as the
    // 5 and 6 below show.
    EXPECT_EQ((*h->server().lastEmitted("sendEmoji")->data)["emojiID"], "3");
    EXPECT_TRUE(shown("player1Emoji"));
    EXPECT_EQ(h->world()
                  .sceneRoot()
                  .find("FrontCanvas/player1Emoji/emoji")
                  ->getComponent<Image>()
                  ->sprite(),
              "Images/Icons/Emojis/emoji3");
    EXPECT_FALSE(duel().isEmojiOpen);
    EXPECT_EQ(state("emojiBox"), "CloseEmojiBox");

    h->push("takeEmoji", json{{"emojiID", "5"}});
    EXPECT_TRUE(shown("player2Emoji"));
    EXPECT_EQ(state("player2Emoji"), "OpenCard");
    // Counting from the opponent's first emoji: the second comes at 1.5 seconds, the bubble is
    // still open at 3.0, only 1.5 after the second, and closed at 3.7, which is 2.2 after it.
    h->advance(1.5);
    h->push("takeEmoji", json{{"emojiID", 6}});
    EXPECT_EQ(h->world()
                  .sceneRoot()
                  .find("FrontCanvas/player2Emoji/emoji")
                  ->getComponent<Image>()
                  ->sprite(),
              "Images/Icons/Emojis/emoji6");
    h->advance(1.5);
    EXPECT_EQ(state("player2Emoji"), "OpenCard") << "two seconds from the second emoji";
    EXPECT_EQ(state("player1Emoji"), "CloseCard") << "the first side closed on time";
    h->advance(0.7);
    EXPECT_EQ(state("player2Emoji"), "CloseCard");

    // The close waits while the clock stands.
    startDuel();
    // The verdict stops the game clock, so the 3 seconds that follow do not count towards the two.
    // They begin to run with the new word, and 2.2 seconds later the bubble is closed.
    h->push("earnSuccessWord");
    h->push("takeEmoji", json{{"emojiID", "1"}});
    h->advance(3.0);
    EXPECT_EQ(state("player2Emoji"), "OpenCard");
    h->push("newWord", words(13, 14, 15));
    h->advance(2.2);
    EXPECT_EQ(state("player2Emoji"), "CloseCard");
}

TEST_F(Jokers, AnUnknownEmojiOpensNoBubbleAndBadCountsChangeNothing) {
    open();
    LogLines log;
    h->push("takeEmoji", json{{"emojiID", "99"}});
    // A number without a picture and a text that is no number are treated alike: one log line each
    // and no bubble.
    h->push("takeEmoji", json{{"emojiID", "smile"}});
    EXPECT_FALSE(shown("player2Emoji"));
    EXPECT_EQ(log.with("GameMulti"), 2);
    duel().sendEmoji(42);
    EXPECT_EQ(emitted("sendEmoji"), 1) << "this player's emoji is sent all the same";
    EXPECT_FALSE(shown("player1Emoji"));

    // The dimming count of 0 is valid and would hide that joker by itself. The string in the
    // second field spoils the whole event, so all three stay visible.
    h->push("userProfile",
            json{{"joker_ekrankarartma", 0}, {"joker_buz", "0"}, {"joker_sureuzat", 0}});
    for (const char* joker : kJokers) EXPECT_TRUE(node(joker).activeSelf()) << joker;
    EXPECT_FALSE(duel().OzelGuc_EkranKarartmaUsed) << "counts are read before any is applied";
}

TEST_F(Jokers, KeysOpenTheBoxes) {
    open();
    h->actions().pressKey(Key::J);
    EXPECT_TRUE(duel().isJokerOpen);
    h->actions().pressKey(Key::E);
    EXPECT_TRUE(duel().isEmojiOpen);
    // J switches the joker box. That the second press closes it also shows that opening the emoji
    // box had left it open.
    h->actions().pressKey(Key::J);
    EXPECT_FALSE(duel().isJokerOpen);
}

}  // namespace
}  // namespace wordsky::duel_test
