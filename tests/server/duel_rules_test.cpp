// The pure rules of the duel: points, awards, the bot's levels and choices, the words of a
// round and the result payload.
#include "server/duel/duel_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "server/duel/duel_bot.h"
#include "server/duel/duel_result.h"
#include "server/duel/word_draw.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

// Checks a line that falls from 100 points at once to 50 when the word's time is up. Half of 10
// gone gives 75; 2.5 of 10 gives 87.5, which must round up to 88. Times outside the range are
// clamped, so -1 still earns 100 and 30 earns 50. A word time of 0 must give the floor of 50
// rather than divide by zero.
TEST(DuelRules, ARightAnswerEarnsMoreTheSoonerItComes) {
    struct Case {
        double elapsed, wordTime;
        int points;
    } cases[] = {{0, 10, 100}, {-1, 10, 100}, {5, 10, 75}, {10, 10, 50},
                 {30, 10, 50}, {2.5, 10, 88}, {1, 0, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(pointsForRightAnswer(c.elapsed, c.wordTime), c.points) << c.elapsed;
}

// The second argument tells a loss played to the end from one where the player left: leaving costs
// 20 instead of 10 and earns no tp, where an ordinary loss still earns 25.
TEST(DuelRules, AwardsByOutcomeAndTheirText) {
    struct Case {
        DuelOutcome outcome;
        bool left;
        std::int64_t lp, tp;
    } cases[] = {{DuelOutcome::Win, false, 20, 100},
                 {DuelOutcome::Draw, false, 5, 50},
                 {DuelOutcome::Loss, false, -10, 25},
                 {DuelOutcome::Loss, true, -20, 0}};
    for (const Case& c : cases) {
        DuelAwardRule rule = duelAward(c.outcome, c.left);
        EXPECT_EQ(rule.lp, c.lp);
        EXPECT_EQ(rule.tp, c.tp);
    }
    EXPECT_EQ(signedPoints(20), "+20");
    // Zero carries a plus sign too, and the result payloads depend on it: a player who gives up is
    // shown "+0".
    EXPECT_EQ(signedPoints(0), "+0");
    EXPECT_EQ(signedPoints(-10), "-10");
}

// Each level is compared with the next, so the loop stops one short of kBotLevels; otherwise level
// + 1 would be clamped to the top level and compared with itself, failing the strict comparisons.
TEST(DuelBot, HigherLevelsAreRightMoreOftenAndSooner) {
    for (int level = 1; level < kBotLevels; ++level) {
        BotProfile now = botProfile(level), next = botProfile(level + 1);
        EXPECT_LT(now.accuracy, next.accuracy) << level;
        EXPECT_GT(now.maxDelayTicks, next.maxDelayTicks) << level;
        EXPECT_LT(next.minDelayTicks, next.maxDelayTicks) << level;
    }
    // Levels outside 1 to kBotLevels are clamped to the nearest end instead of being refused.
    EXPECT_EQ(botProfile(0).level, 1);
    EXPECT_EQ(botProfile(99).level, kBotLevels);
    // A negative balance still gets level 1. The step to level 2 comes at exactly 100, with 99
    // still below it, and a very large balance stays at level 5.
    struct Case {
        std::int64_t lp;
        int level;
    } cases[] = {{-5, 1}, {0, 1}, {99, 1}, {100, 2}, {450, 5}, {100000, 5}};
    for (const Case& c : cases) EXPECT_EQ(botLevelFor(c.lp), c.level) << c.lp;
}

// The fixed seed makes each run draw the same answers. With 4000 draws the standard error of the
// rate is at most about 0.008, so the tolerance of 0.03 leaves wide room for chance yet shows a
// real shift in accuracy.
TEST(DuelBot, AnswersInsideTheWordsTimeWithItsLevelsAccuracy) {
    std::mt19937_64 random(11);
    for (int level : {1, 5}) {
        const BotProfile profile = botProfile(level);
        // The short word checks that fitting the delay into little time keeps the accuracy: the
        // limit is 9 ticks for a word of 10, but 2.7 for a word of 3.
        for (int wordTicks : {10, 3}) {
            int right = 0;
            const int draws = 4000;
            for (int i = 0; i < draws; ++i) {
                BotAnswer a = planBotAnswer(profile, wordTicks, random);
                ASSERT_GT(a.delayTicks, 0);
                ASSERT_LE(a.delayTicks, 0.9 * wordTicks);
                right += a.right;
            }
            EXPECT_NEAR(static_cast<double>(right) / draws, profile.accuracy, 0.03);
        }
    }
}

TEST(DuelBot, PlaysOnlyJokersItHasNotUsed) {
    std::mt19937_64 random(3);
    BotProfile eager = botProfile(1);
    // A chance of 1 takes luck out of the test, so the outcome depends on the used flags alone.
    eager.jokerChance = 1;
    // Index 1 is the one joker left, and it has to come out as Freeze on each of the 50 draws.
    // This ties the order of the flags to the order of the joker kinds.
    std::array<bool, 3> used = {true, false, true};
    for (int i = 0; i < 50; ++i) EXPECT_EQ(chooseBotJoker(eager, used, random), JokerKind::Freeze);
    // With nothing left the choice is empty, even at a chance of 1; below, a chance of 0 gives the
    // same with all three free.
    EXPECT_FALSE(chooseBotJoker(eager, {true, true, true}, random));
    BotProfile never = eager;
    never.jokerChance = 0;
    EXPECT_FALSE(chooseBotJoker(never, {false, false, false}, random));
}

TEST(DuelWords, ThreeDistinctWordsOfOneEpisodeAndNoRightWordTwiceWhileOthersAreLeft) {
    WordCatalog catalog = testCatalog();
    DuelWordPool pool(catalog);
    ASSERT_FALSE(pool.empty());
    std::mt19937_64 random(5);
    std::vector<int> used;
    for (int round = 0; round < 12; ++round) {
        DuelWords w = pool.draw(random, used);
        // A set drops duplicates, so a size of 3 proves that the words differ. It is also sorted,
        // which std::includes needs of both its ranges; the episode's words are copied into a set
        // for the same reason.
        std::set<int> three = {w.right, w.wrong1, w.wrong2};
        ASSERT_EQ(three.size(), 3u);
        bool oneEpisode = false;
        for (const auto& list : catalog.episodeWords()) {
            std::set<int> words(list.words.begin(), list.words.end());
            oneEpisode =
                oneEpisode || std::includes(words.begin(), words.end(), three.begin(), three.end());
        }
        EXPECT_TRUE(oneEpisode) << w.right << " " << w.wrong1 << " " << w.wrong2;
        EXPECT_EQ(std::count(used.begin(), used.end(), w.right), 0) << round;
        // Added after the check, so each round is compared with the right words of earlier rounds
        // and not with its own. Wrong words are not recorded and may come back.
        used.push_back(w.right);
    }
    // Every word has been right once: the duel goes on with repeats.
    DuelWords more = pool.draw(random, used);
    EXPECT_TRUE(more.shows(more.right));
}

TEST(DuelWords, EpisodesWithoutThreeKnownWordsMakeNoRound) {
    WordCatalog catalog = testCatalog();
    WordCatalog thin;
    // All the words are copied but none of the episodes, so the pool's contents depend on the
    // lists added below.
    for (const auto& w : catalog.words()) thin.addWord(w);
    thin.addEpisodeWords({0, {1, 2}});
    // Three entries but two distinct words: the repeated 1 must not count twice.
    thin.addEpisodeWords({1, {1, 1, 2}});
    thin.addEpisodeWords({2, {1, 2, 40}});  // 40 is no word of the database
    EXPECT_TRUE(DuelWordPool(thin).empty());
    // Now one episode qualifies, so the draw can give nothing but 4, 5 and 6. Which of them is
    // right is left to chance, hence the comparison as sets.
    thin.addEpisodeWords({3, {4, 5, 6}});
    DuelWordPool pool(thin);
    std::mt19937_64 random(1);
    DuelWords w = pool.draw(random, {});
    EXPECT_EQ((std::set<int>{w.right, w.wrong1, w.wrong2}), (std::set<int>{4, 5, 6}));
}

TEST(DuelResultPayload, EveryKeyOfTheResultPanelAsText) {
    DuelResult r;
    // The values are set by position, so a change to the order of the fields in the struct must be
    // repeated here. Scores, counts and awards differ between the sides, so a payload that swaps
    // them fails.
    r.sides[0] = {7, false, "Alpha one",       1,     180,   2,
                  1, {},    DuelOutcome::Loss, false, false, {-10, 25}};
    r.sides[1] = {9, false, "Bravo two",      1,     260,   3,
                  0, {},    DuelOutcome::Win, false, false, {20, 100}};
    // The index picks the viewer: side 1 becomes "your", side 0 the opponent, and the player
    // number is the index plus one. The winner flags name fixed sides, not the viewer. Whole
    // objects are compared, so a missing, extra or differently spelled key fails, as does a number
    // in place of text.
    nlohmann::json second = gameOverPayload(r, 1);
    EXPECT_EQ(second, (nlohmann::json{{"yourScore", "260"},
                                      {"yourTrueCount", "3"},
                                      {"yourFalseCount", "0"},
                                      {"yourName", "Bravo two"},
                                      {"yourLP", "+20"},
                                      {"yourTP", "+100"},
                                      {"opoonentScore", "180"},
                                      {"opoonentTrueCount", "2"},
                                      {"opoonentFalseCount", "1"},
                                      {"opoonentName", "Alpha one"},
                                      {"opponentLP", "-10"},
                                      {"opponentTP", "+25"},
                                      {"opponentDisconnected", "false"},
                                      {"yourPlayerNumber", "2"},
                                      {"player1Winner", "false"},
                                      {"player2Winner", "true"}}));
    EXPECT_EQ(gameOverPayload(r, 0)["yourPlayerNumber"], "1");
    // A draw has no winner.
    r.sides[0].outcome = r.sides[1].outcome = DuelOutcome::Draw;
    EXPECT_EQ(gameOverPayload(r, 0)["player1Winner"], "false");
    EXPECT_EQ(gameOverPayload(r, 0)["player2Winner"], "false");
}

}  // namespace
}  // namespace wordsky::server::testing
