/*
 * Stateless arithmetic and random draws that drive the computer opponent. Duel points choose a
 * level, the level gives a profile, and the profile sets the odds for each answer and joker. The
 * caller owns the random generator and the record of used jokers.
 */
#include "server/duel/duel_bot.h"

#include <algorithm>
#include <vector>

namespace wordsky::server {

BotProfile botProfile(int level) {
    level = std::clamp(level, 1, kBotLevels);
    const double step = level - 1;
    BotProfile p;
    p.level = level;
    // Level 3 has step 2, so it is right with chance 0.7 and answers after 2.0 to 4.0 ticks.
    p.accuracy = 0.5 + 0.1 * step;
    p.minDelayTicks = 2.6 - 0.3 * step;
    p.maxDelayTicks = 5.0 - 0.5 * step;
    p.jokerChance = 0.08;
    return p;
}

int botLevelFor(std::int64_t lp) {
    if (lp < 0) lp = 0;
    // The minimum is taken in 64 bits before the cast, so a huge total cannot overflow int. 250
    // points give 1 + 2 = level 3.
    return static_cast<int>(std::min<std::int64_t>(kBotLevels, 1 + lp / 100));
}

BotAnswer planBotAnswer(const BotProfile& profile, int wordTicks, std::mt19937_64& random) {
    // A short word time (a trial setting) squeezes the range instead of making the bot miss.
    const double latest = 0.9 * wordTicks;
    double low = std::min(profile.minDelayTicks, latest * 0.5);
    double high = std::min(profile.maxDelayTicks, latest);
    BotAnswer answer;
    // With 4 word ticks, latest is 3.6 and level 1 draws from 1.8 to 3.6. The inner max keeps the
    // bounds in order, which the distribution requires.
    answer.delayTicks = std::uniform_real_distribution<double>(low, std::max(low, high))(random);
    answer.right = std::bernoulli_distribution(profile.accuracy)(random);
    return answer;
}

std::optional<JokerKind> chooseBotJoker(const BotProfile& profile, const std::array<bool, 3>& used,
                                        std::mt19937_64& random) {
    std::vector<JokerKind> left;
    for (JokerKind kind : {JokerKind::Dim, JokerKind::Freeze, JokerKind::Time}) {
        if (!used[static_cast<std::size_t>(kind)]) left.push_back(kind);
    }
    // The empty test comes first because size() - 1 would wrap around below.
    if (left.empty() || !std::bernoulli_distribution(profile.jokerChance)(random)) return {};
    return left[std::uniform_int_distribution<std::size_t>(0, left.size() - 1)(random)];
}

double botHindranceTicks(JokerKind kind) {
    switch (kind) {
        case JokerKind::Dim:
            return 0.7;
        case JokerKind::Freeze:
            return 1.5;
        case JokerKind::Time:
            return 0;
    }
    return 0;
}

int botEndEmoji(DuelOutcome outcome, std::mt19937_64& random) {
    // The first emojis of the client's list: 0 and 1 cheer, 2 and 3 regret, 4 shrugs.
    switch (outcome) {
        case DuelOutcome::Win:
            return std::uniform_int_distribution<int>(0, 1)(random);
        case DuelOutcome::Loss:
            return std::uniform_int_distribution<int>(2, 3)(random);
        case DuelOutcome::Draw:
            return 4;
    }
    return 4;
}

}  // namespace wordsky::server
