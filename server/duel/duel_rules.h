#pragma once

#include <cstdint>

#include "server/store/player_store.h"

namespace wordsky::server {

/// Points of a right answer given at once; a right answer given as the word's time runs out
/// still earns kMinPoints. Wrong answers and misses earn nothing.
constexpr int kMaxPoints = 100;
constexpr int kMinPoints = 50;

/// Ticks the time-extension joker adds to the duel clock.
constexpr int kJokerExtraTicks = 10;

/// Largest emoji id relayed between players (the client draws ids it has no picture for as
/// nothing).
constexpr int kMaxEmojiId = 99;

/// Points of a right answer after `elapsed` of `wordTime` (any one unit): kMaxPoints at 0,
/// falling evenly to kMinPoints at the end of the time and below.
int pointsForRightAnswer(double elapsed, double wordTime);

/// The LP and TP a duel outcome earns (LP may be negative). `leftTheDuel` is the loss of a
/// player who left or stayed away: it costs more LP and earns no TP.
struct DuelAwardRule {
    std::int64_t lp = 0;
    std::int64_t tp = 0;
};
DuelAwardRule duelAward(DuelOutcome outcome, bool leftTheDuel);

}  // namespace wordsky::server
