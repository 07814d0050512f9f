// The single-player round engine on the real game: words learned, the end of an episode,
// points by answer speed, hearts, misses, the pictures of a round, pause, keys and volumes.
#include <algorithm>
#include <set>

#include "core/words_system.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/body2d.h"
#include "engine/input.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "solo_test_support.h"

namespace wordsky {
namespace {

using solo_test::SoloGame;
using solo_test::SoloOptions;

/// No ads load: the end popups stay uncovered.
SoloOptions withoutAds() {
    SoloOptions o;
    // Each load fails after 0.1 s, so the tests can read and press the end popups without closing
    // an ad first.
    o.ads = {{"failLoads", true}, {"loadSeconds", 0.1}};
    return o;
}

// The index also selects the word's counter in wordTrue, which runs parallel to orjKelimeler. A
// word not in the list gives the list's size, which is no valid index, so callers pass a word of
// the episode.
int positionOf(const Game& g, std::int32_t word) {
    auto at = std::find(g.orjKelimeler.begin(), g.orjKelimeler.end(), word);
    return static_cast<int>(at - g.orjKelimeler.begin());
}

// Used mainly on kelimeler, the words still to be learned, where false means that the word has
// been learned or never belonged to the episode.
bool listed(const std::vector<std::int32_t>& words, std::int32_t word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

TEST(Game, AWordIsLearnedByTwoCorrectAnswersInARowAndAWrongOneResetsIt) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    // The first target answered right once, then wrong, then right twice.
    ASSERT_TRUE(s.waitRound());
    const std::int32_t word = g.rand;
    // Looked up once and kept, which works because orjKelimeler does not change during the game.
    const int at = positionOf(g, word);
    // The plan gives the counts 1, 0, 1, 2. Three of the four answers are right, yet the word
    // leaves the list only at the last, so a total of correct answers is not what decides.
    std::vector<bool> plan{true, false, true, true};
    std::vector<int> counts;
    std::vector<bool> stillToLearn;
    while (!plan.empty()) {
        ASSERT_TRUE(s.waitRound());
        const bool ours = g.rand == word;
        // Other words that come up in between are answered right, so the one planned mistake is
        // the only heart lost and the game cannot end early.
        const bool right = ours ? plan.front() : true;
        s.tapPlace(right ? g.truePlace : s.wrongPlace());
        if (!ours) continue;
        plan.erase(plan.begin());
        // Read right after the tap, before waiting for the next round, so the counter must change
        // with the answer itself.
        counts.push_back(g.wordTrue[at]);
        stillToLearn.push_back(listed(g.kelimeler, word));
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 1, 2}));
    EXPECT_EQ(stillToLearn, (std::vector<bool>{true, true, true, false}))
        << "learned only by the two correct answers after the wrong one";
    EXPECT_EQ(g.orjKelimeler.size(), 9u) << "the episode's list never changes";
}

TEST(Game, AnEpisodeWithoutMistakesTakesTwoAnswersPerWordAndIsWonOneAndAHalfSecondsAfterTheLast) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    // A copy, taken before the first answer, so the expected number of rounds does not depend on
    // what the game does to its list later.
    const auto words = g.orjKelimeler;
    std::vector<std::string> targets;
    double lastAnswerAt = 0;
    while (!g.kelimeler.empty()) {
        ASSERT_TRUE(s.waitRound());
        targets.push_back(std::to_string(g.rand));
        s.tapPlace(g.truePlace);
        // Overwritten on each pass; after the loop it holds the time of the answer that emptied
        // the list.
        lastAnswerAt = s.world().clock().time();
        ASSERT_FALSE(g.gameOver) << "won at the start of the next round, not at the answer";
    }
    // Nine words at two answers each make 18 rounds.
    EXPECT_EQ(targets.size(), 2 * words.size());
    ASSERT_TRUE(s.h->runUntil([&] { return g.gameOver; }, 3.0));
    // The tolerance of 0.05 s allows for the end being noticed on a frame rather than at the exact
    // moment.
    EXPECT_NEAR(s.world().clock().time() - lastAnswerAt, 1.5, 0.05);
    EXPECT_EQ(g.heart, 3);

    // Gives the events time to reach the server before they are read.
    s.h->settle(0.3);
    EXPECT_EQ(s.answers("iClickedSingleTrue"), targets);
    EXPECT_EQ(s.h->server().countEmitted("iClickedSingleFalse"), 0);
    const auto complete = s.h->server().lastEmitted("episodeComplete");
    ASSERT_TRUE(complete);
    // Both values travel as strings. The star count equals the three hearts left.
    EXPECT_EQ(*complete->data, (solo_test::json{{"episodeID", "0"}, {"star", "3"}}));
    EXPECT_EQ(s.h->world()
                  .findPath("FrontCanvas/winPopup/Container/Title/Text")
                  ->getComponent<Text>()
                  ->text(),
              "Victory!");
    // Three hearts at 50 each, a separate amount from the score shown beside it.
    EXPECT_EQ(s.h->textOf("winPopupTeviPuanText"), "150");
    EXPECT_EQ(s.h->textOf("winPopupScoreText"), std::to_string(g.score));
    EXPECT_FALSE(s.h->anyNode("videoAndResumeButton")->activeSelf());
    EXPECT_GE(s.h->server().countEmitted("getTPandRuby"), 1) << "the balances are asked for";
}

TEST(Game, TheThirdWrongAnswerShowsTheWrongCardSaysTheWordAgainAndLosesThreeSecondsLater) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    std::vector<std::string> targets;
    // Waits for each round before tapping, so all three wrong answers count and the last one takes
    // the last heart.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.waitRound());
        targets.push_back(std::to_string(g.rand));
        s.tapPlace(s.wrongPlace());
    }
    const double answeredAt = s.world().clock().time();
    EXPECT_EQ(g.heart, 0);
    // The heart is gone at once, but the loss waits, which leaves time for the card and the spoken
    // word checked below.
    EXPECT_FALSE(g.gameOver);
    Node* card = s.h->anyNode("InfoCard");
    EXPECT_TRUE(card->activeSelf());
    // The card is recognised by its colour, which must be that of the wrong-answer sprite.
    EXPECT_EQ(card->getComponent<Image>()->color(),
              s.h->anyNode("wrongCardSprite")->getComponent<Image>()->color());
    auto* effects = s.h->anyNode("effectSound")->getComponent<AudioSource>();
    // The two waits bracket the repeat: silent at 0.9 s, said by 1.2 s.
    s.h->advance(0.9);
    EXPECT_NE(effects->lastPlayed(), g.yanlisOlursaDogruSes) << "not said again before 1 s";
    s.h->advance(0.3);
    EXPECT_EQ(effects->lastPlayed(), g.yanlisOlursaDogruSes);
    ASSERT_TRUE(s.h->runUntil([&] { return g.gameOver; }, 3.0));
    EXPECT_NEAR(s.world().clock().time() - answeredAt, 3.0, 0.05);

    // A wrong picture carries another word's id, so sending the tapped id instead of the target's
    // would fail here.
    EXPECT_EQ(s.answers("iClickedSingleFalse"), targets) << "the targets, not the pictures tapped";
    EXPECT_EQ(s.h->server().countEmitted("episodeComplete"), 0);
    EXPECT_EQ(s.h->world()
                  .findPath("FrontCanvas/winPopup/Container/Title/Text")
                  ->getComponent<Text>()
                  ->text(),
              "You lost!");
    EXPECT_EQ(s.h->textOf("winPopupTeviPuanText"), "0");
    EXPECT_TRUE(s.h->anyNode("videoAndResumeButton")->activeSelf());
    for (int star = 1; star <= 3; ++star) {
        auto* hearts = s.h->anyNode("star" + std::to_string(star))->getComponent<Animator>();
        EXPECT_EQ(hearts->currentState(), "StarAnimReverse") << star;
    }
}

/// Runs frames of 1/64 s (exact in binary) and a last shorter one until the time since the
/// last answer is `seconds`, then taps the spoken word's picture.
void answerRightAt(SoloGame& s, float seconds) {
    Game& g = s.game();
    // Small fixed frames keep the wait precise enough to tell 2.19 s from 2.2 s, which lie on
    // different sides of a limit.
    constexpr double kStep = 1.0 / 64.0;
    while (g.waitTime + kStep <= seconds) s.world().frame(kStep);
    // Makes up the remainder. Counted from 0, 2.19 s takes 140 full steps to 2.1875 s and then one
    // of about 0.0025 s; 5 s is exactly 320 steps and needs no remainder.
    if (g.waitTime < seconds) s.world().frame(seconds - g.waitTime);
    ASSERT_TRUE(s.roundReady()) << "the round is in flight at " << seconds << " s";
    // Gives a world point where the picture is not hidden, or nothing if there is none. Tapping
    // the middle could hit a neighbour drawn over it.
    const auto at = g.tapPointOf(g.truePlace);
    ASSERT_TRUE(at) << "the picture shows";
    const Vec2 screen = Camera::main(s.world())->worldToScreen(*at);
    s.world().input().queuePointerDown(screen);
    s.world().input().queuePointerUp(screen);
    // The 2.19 s case needs the tap scored with the wait as it stands before this frame: adding
    // 1/64 s first would give about 2.206 s and 5 points instead of 8.
    s.world().frame(kStep);
    s.world().frame(kStep);
}

TEST(Game, PointsFollowTheTimeSinceTheLastAnswerCountedFromTheOpeningOfTheScreen) {
    // A new game is opened for each case, because the wait starts at the opening only for the
    // first answer.
    const struct {
        float seconds;
        int points;
    } cases[] = {{2.19f, 8}, {2.2f, 5}, {4.99f, 3}, {5.0f, 1}};
    for (const auto& c : cases) {
        SoloGame s(withoutAds());
        // Opening with the same step as the helper keeps the wait on multiples of 1/64 s.
        ASSERT_TRUE(s.open(1.0 / 64.0));
        answerRightAt(s, c.seconds);
        EXPECT_EQ(s.game().score, c.points) << c.seconds << " s";
        EXPECT_EQ(s.h->textOf("scoreText"), std::to_string(c.points));
    }
}

TEST(Game, AfterAWrongAnswerTheNextRoundComesThreeSecondsLaterSoItEarnsAtMostThree) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    s.answer(false);
    const double wrongAt = s.world().clock().time();
    ASSERT_TRUE(s.h->runUntil([&] { return g.roundInFlight(); }, 5.0));
    EXPECT_NEAR(s.world().clock().time() - wrongAt, 3.0, 0.05);
    s.answer(true);
    // A wait of just over 3 s falls in the range from 3 s up to 5 s, which earns 3; the 8 and 5 of
    // quicker answers are out of reach.
    EXPECT_EQ(g.score, 3);
}

TEST(Game, AMissedRoundCostsAHeartAndReportsTheTarget) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    ASSERT_TRUE(s.waitRound());
    const std::string target = std::to_string(g.rand);
    const int at = positionOf(g, g.rand);
    // Nothing is tapped, so the heart can only be lost by the pictures falling back.
    ASSERT_TRUE(s.h->runUntil([&] { return g.heart == 2; }, 10.0)) << "the pictures fell back";
    for (int place = 1; place <= 3; ++place) {
        EXPECT_FLOAT_EQ(g.picture(place).position.y, FlyingPictures::kStartY)
            << "reset after the miss";
    }
    // Missing a word leaves its count of correct answers at 0, so the round does not count towards
    // learning it.
    EXPECT_EQ(g.wordTrue[at], 0);
    s.h->settle(0.2);
    // A miss is reported through the same event as a wrong tap, with the word that was asked for.
    EXPECT_EQ(s.answers("iClickedSingleFalse"), std::vector<std::string>{target});
    EXPECT_TRUE(g.sonCevapYanlisti);
}

TEST(Game, ThePicturesOfARoundAlwaysDifferAndLearnedWordsStillServeAsOthers) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    bool learnedWordShown = false;
    int rounds = 0;
    while (!g.kelimeler.empty()) {
        ASSERT_TRUE(s.waitRound());
        ++rounds;
        std::set<std::int32_t> shown;
        for (int place = 1; place <= 3; ++place) {
            const auto* touch = g.picture(place).getComponent<SpriteTouch>();
            EXPECT_EQ(touch->placeNumber, place);
            shown.insert(touch->wordID);
            // A picture that is neither the target nor still to be learned comes from outside
            // kelimeler. This has to happen by the end: once one word is left, both of its
            // neighbours must come from elsewhere.
            if (touch->wordID != g.rand && !listed(g.kelimeler, touch->wordID))
                learnedWordShown = true;
        }
        EXPECT_EQ(shown.size(), 3u) << "round " << rounds;
        EXPECT_TRUE(shown.count(g.rand));
        // Checks that truePlace and the word on that picture agree, since the tap below relies on
        // it.
        EXPECT_EQ(g.picture(g.truePlace).getComponent<SpriteTouch>()->wordID, g.rand);
        s.tapPlace(g.truePlace);
    }
    EXPECT_TRUE(learnedWordShown);
}

TEST(Game, ThePicturesFlyFromTheirPlacesWithTheirPushesAndGrowPastTheMissCheckWhileHigh) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    // The allowed x ranges for places 1 to 3, from left to right. Neighbouring ranges almost touch
    // or slightly overlap, so two pictures can end up partly over each other.
    const float bounds[3][2] = {{-2.2f, -0.77f}, {-0.78f, 0.79f}, {0.8f, 2.2f}};
    for (int place = 1; place <= 3; ++place) {
        const Node& p = g.picture(place);
        EXPECT_GE(p.position.x, bounds[place - 1][0]);
        EXPECT_LE(p.position.x, bounds[place - 1][1]);
        // The start at -6.5 lies below the miss line at -6, so a check running from the first
        // moment would count every round as missed.
        EXPECT_FLOAT_EQ(p.position.y, -6.5f);
        EXPECT_FLOAT_EQ(p.scale.x, 0.0f);
    }
    ASSERT_TRUE(s.h->runUntil([&] { return g.roundInFlight(); }, 2.0));
    // The miss check starts once picture 1 has grown: by then all three are above y -6.
    ASSERT_TRUE(
        s.h->runUntil([&] { return g.picture(1).scale.x >= FlyingPictures::kGrownScale; }, 1.0));
    for (int place = 1; place <= 3; ++place) {
        EXPECT_GT(g.picture(place).position.y, FlyingPictures::kMissY) << place;
        EXPECT_FLOAT_EQ(g.picture(place).getComponent<Body2D>()->gravityScale(), 0.2f);
    }
    // Begins below the start height of -6.5, so the first sample replaces it.
    float highest = -10;
    // The condition never comes true, so this runs the full 2 s and serves to sample the height
    // after each frame.
    s.h->runUntil(
        [&] {
            highest = std::max(highest, g.picture(1).position.y);
            return false;
        },
        2.0);
    EXPECT_GT(highest, -4.0f) << "the pictures rise into view";
    EXPECT_NE(g.picture(1).rotationZ, 0.0f) << "and spin";
}

TEST(Game, ATapWherePicturesOverlapAnswersWithTheOneDrawnOnTop) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    ASSERT_TRUE(s.waitRound());
    // Pausing holds the pictures still while one is moved, so the distance between them is as set
    // when play resumes.
    s.h->press("pauseButton");
    // Picture 2 half under picture 3, as neighbouring places can put them.
    Node& under = g.picture(2);
    const Node& over = g.picture(3);
    // Moves the body rather than the node's position, and puts picture 2 half a unit to the left
    // of picture 3.
    under.getComponent<Body2D>()->teleport({over.position.x - 0.5f, over.position.y});
    s.h->press("playButton");
    // Copied now, because the tap ends the round and a later one may choose another place.
    const int right = g.truePlace;
    const auto seen = g.tapPointOf(2);
    ASSERT_TRUE(seen);
    EXPECT_LT(seen->x, over.position.x - 0.5f) << "picture 2 shows on its far side";
    // Lies 0.2 to the right of picture 2's centre and 0.3 to the left of picture 3's, so it is
    // inside both.
    const Vec2 overlap{over.position.x - 0.3f, over.position.y};
    const int heartsBefore = g.heart;
    s.h->tapWorld(overlap.x, overlap.y);
    // Which place is right varies, so both outcomes are covered. If picture 3 is right the tap
    // scores 8 and keeps the heart; otherwise it costs one, even when picture 2 was the right
    // answer.
    EXPECT_EQ(g.heart, right == 3 ? heartsBefore : heartsBefore - 1)
        << "the tap went to picture 3, which lies over picture 2";
    EXPECT_EQ(g.score, right == 3 ? 8 : 0);
}

TEST(Game, PauseStopsThePicturesTheClocksAndTheInputAndResumeGoesOn) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    ASSERT_TRUE(s.waitRound());
    s.h->press("pauseButton");
    EXPECT_TRUE(g.isPaused);
    EXPECT_EQ(s.world().clock().timeScale(), 0.0);
    const float y = g.picture(1).position.y;
    // Copies of the played time and the wait since the last answer; both must stand still, or a
    // pause would lower the points for the next answer.
    const float played = g.toplamSure, waited = g.waitTime;
    const int place = g.truePlace;
    s.h->advance(1.0);
    EXPECT_FLOAT_EQ(g.picture(1).position.y, y);
    EXPECT_FLOAT_EQ(g.toplamSure, played);
    EXPECT_FLOAT_EQ(g.waitTime, waited);
    // Pressing all three covers the right picture and both wrong ones, so any key getting through
    // would change the score or the hearts.
    s.world().input().queueKey(Key::Digit1);
    s.world().input().queueKey(Key::Digit2);
    s.world().input().queueKey(Key::Digit3);
    s.h->step();
    EXPECT_EQ(g.score, 0) << "no answer while paused";
    EXPECT_EQ(g.heart, 3);
    s.h->press("playButton");
    EXPECT_FALSE(g.isPaused);
    EXPECT_EQ(s.world().clock().timeScale(), 1.0);
    s.h->step();
    EXPECT_NE(g.picture(1).position.y, y);
    EXPECT_EQ(g.truePlace, place) << "the same round goes on";
}

TEST(Game, KeysAnswerFromLeftToRightSayTheWordAgainAndPause) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    Game& g = s.game();
    const Key keys[] = {Key::Digit1, Key::Digit2, Key::Digit3};
    ASSERT_TRUE(s.waitRound());
    auto* words = s.h->anyNode("textSound")->getComponent<AudioSource>();
    // Silences the word first, so that what is heard afterwards comes from the space key.
    words->stop();
    s.world().input().queueKey(Key::Space);
    s.h->step();
    // The second condition accepts a clip that is already over by the time of the check.
    EXPECT_TRUE(words->isPlaying() || words->lastPlayed() == g.yanlisOlursaDogruSes);
    EXPECT_EQ(words->clip(), g.yanlisOlursaDogruSes);

    // Places count from 1 and the array from 0, so place 2 takes element 1, the key 2.
    s.world().input().queueKey(keys[g.truePlace - 1]);
    s.h->step();
    EXPECT_EQ(g.score, 8) << "the key of the right picture answers it";
    ASSERT_TRUE(s.waitRound());
    s.world().input().queueKey(keys[s.wrongPlace() - 1]);
    s.h->step();
    EXPECT_EQ(g.heart, 2);
    // Keys between rounds answer nothing.
    s.world().input().queueKey(Key::Digit1);
    // The wrong answer has just ended the round. If this key still counted, it could take a second
    // heart.
    s.h->step();
    EXPECT_EQ(g.heart, 2);

    s.world().input().queueKey(Key::Escape);
    s.h->step();
    EXPECT_TRUE(g.isPaused);
    EXPECT_TRUE(s.h->anyNode("pausePanel")->activeSelf());
    // The same key closes the pause panel again, so its effect depends on the current state.
    s.world().input().queueKey(Key::Escape);
    s.h->step();
    EXPECT_FALSE(g.isPaused);
}

TEST(Game, TheSlidersStoreTheVolumesAndSetTheSources) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    EXPECT_FLOAT_EQ(s.h->anyNode("soundBar")->getComponent<Slider>()->value(), 0.8f)
        << "from the stored volume";
    s.h->press("pauseButton");
    s.h->anyNode("soundBar")->getComponent<Slider>()->setValue(0.25f);
    s.h->anyNode("musicBar")->getComponent<Slider>()->setValue(0.6f);
    EXPECT_FLOAT_EQ(prefGet(s.h->prefs(), pref::soundVolume), 0.25f);
    EXPECT_FLOAT_EQ(prefGet(s.h->prefs(), pref::musicVolume), 0.6f);
    // The sound slider drives two sources, the effects and the spoken words, while the music
    // slider drives the music alone.
    EXPECT_FLOAT_EQ(s.h->anyNode("effectSound")->getComponent<AudioSource>()->volume(), 0.25f);
    EXPECT_FLOAT_EQ(s.h->anyNode("textSound")->getComponent<AudioSource>()->volume(), 0.25f);
    EXPECT_FLOAT_EQ(s.h->anyNode("mainMusicSource")->getComponent<AudioSource>()->volume(), 0.6f);
}

TEST(Game, ReplayStartsTheSameEpisodeAfresh) {
    SoloGame s(withoutAds());
    ASSERT_TRUE(s.open());
    // One right and one wrong answer move score and hearts away from their starting values, so the
    // new game can be told from the old one.
    s.answer(true);
    s.answer(false);
    ASSERT_EQ(s.game().score, 8);
    ASSERT_EQ(s.game().heart, 2);
    s.h->press("pauseButton");
    s.h->press("replayButton");
    // The old game can still be there for some frames after the press. Its score of 8 and 2 hearts
    // fail the condition, and the non-empty list makes sure that the new episode has been loaded.
    ASSERT_TRUE(s.h->runUntil([&] {
        return s.world().sceneController()->typeName() == "Game" && s.game().score == 0 &&
               !s.game().orjKelimeler.empty() && s.game().heart == 3;
    }));
    // Fetched again after the reload, as a reference taken before it would belong to the previous
    // game.
    Game& fresh = s.game();
    // Replay was pressed while paused with a time scale of 0, so the new game would stand still if
    // the scale were not restored.
    EXPECT_EQ(s.world().clock().timeScale(), 1.0);
    EXPECT_EQ(fresh.selectedEpisodeID, 0);
    // Equal lists mean that no word counts as learned yet.
    EXPECT_EQ(fresh.kelimeler, fresh.orjKelimeler);
    EXPECT_TRUE(
        std::all_of(fresh.wordTrue.begin(), fresh.wordTrue.end(), [](int n) { return n == 0; }));
    EXPECT_FALSE(fresh.isPaused);
}

}  // namespace
}  // namespace wordsky
