#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>

#include "server/store/player_store.h"

namespace wordsky::server {

/// Levels of the duel bot, 1 (a beginner) to kBotLevels.
constexpr int kBotLevels = 5;

/// How a bot of one level plays: how often it is right, how long it takes, how often it plays a
/// joker. Delays are in duel ticks.
struct BotProfile {
    int level = 1;
    double accuracy = 0.5;       ///< chance of a right answer
    double minDelayTicks = 2.6;  ///< fastest answer
    double maxDelayTicks = 5.0;  ///< slowest answer
    double jokerChance = 0.08;   ///< chance, at each answer, of playing an unused joker first
};

/// The profile of `level` (clamped to 1 .. kBotLevels): better levels are right more often and
/// answer sooner.
BotProfile botProfile(int level);

/// The level that suits a human of `lp` duel points: 1 for a new player, one more per 100 points,
/// at most kBotLevels. Since wins raise LP and losses lower it, the bot keeps close to the player.
int botLevelFor(std::int64_t lp);

/// One planned answer of the bot.
struct BotAnswer {
    double delayTicks = 0;  ///< after the word is shown
    bool right = false;
};

/// Draws the bot's answer to the next word: right with the profile's accuracy, after a delay
/// spread evenly over the profile's range and always inside the word's `wordTicks`.
BotAnswer planBotAnswer(const BotProfile& profile, int wordTicks, std::mt19937_64& random);

/// Whether the bot plays a joker before this answer, and which: one it has not used
/// (`used` is indexed by JokerKind), with the profile's chance.
std::optional<JokerKind> chooseBotJoker(const BotProfile& profile, const std::array<bool, 3>& used,
                                        std::mt19937_64& random);

/// Ticks an opponent's joker costs the bot on its current answer, as it costs a human: the
/// dimmed screen slows it a little, the ice (four taps) more; more time costs nothing.
double botHindranceTicks(JokerKind kind);

/// The emoji the bot sends when the duel is over, by its own outcome.
int botEndEmoji(DuelOutcome outcome, std::mt19937_64& random);

}  // namespace wordsky::server
