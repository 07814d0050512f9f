/*
 * Computes the points for a right answer from its speed, and the fixed awards from the duel's
 * outcome.
 */
#include "server/duel/duel_rules.h"

#include <algorithm>
#include <cmath>

namespace wordsky::server {

int pointsForRightAnswer(double elapsed, double wordTime) {
    // Written as a negation so that NaN is caught along with zero and negative times.
    if (!(wordTime > 0)) return kMinPoints;
    double left = std::clamp(1.0 - elapsed / wordTime, 0.0, 1.0);
    // 4 of 10 ticks leave 0.6, giving 50 + 30 = 80.
    return kMinPoints + static_cast<int>(std::lround(left * (kMaxPoints - kMinPoints)));
}

DuelAwardRule duelAward(DuelOutcome outcome, bool leftTheDuel) {
    switch (outcome) {
        case DuelOutcome::Win:
            return {20, 100};
        case DuelOutcome::Draw:
            return {5, 50};
        case DuelOutcome::Loss:
            return leftTheDuel ? DuelAwardRule{-20, 0} : DuelAwardRule{-10, 25};
    }
    return {};
}

}  // namespace wordsky::server
