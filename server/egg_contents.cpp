/*
 * Turns an egg kind into random rewards using a fixed table of odds. drawEggContents finds the
 * egg's row, then for each draw picks a line by percentage and an amount within that line's range,
 * merging repeated kinds as it goes. The table is constant, so the only state that changes between
 * calls is the caller's random generator.
 */
#include "server/egg_contents.h"

#include <algorithm>
#include <stdexcept>

namespace wordsky::server {

const char* eggRewardName(EggRewardKind kind) {
    switch (kind) {
        case EggRewardKind::Tp:
            return "tevi";
        case EggRewardKind::Ruby:
            return "ruby";
        case EggRewardKind::JokerDim:
            return "joker1";
        case EggRewardKind::JokerFreeze:
            return "joker2";
        case EggRewardKind::JokerTime:
            return "joker3";
    }
    return "tevi";
}

// The percentages of each egg add up to 100 (egg 1: 40 + 12 + 16 + 16 + 16), and drawEggContents
// relies on it: with a smaller sum the missing share would fall to the last line, with a larger
// one the last lines would lose chances.
const std::array<EggContents, 4>& eggContentsTable() {
    using K = EggRewardKind;
    // Dearer eggs draw more often and give more of each; the three jokers are about half of
    // every egg's draws, so that each egg is worth opening for a duel player.
    static const std::array<EggContents, 4> table{{
        {1,
         3,
         {{{K::Tp, 40, 50, 150},
           {K::Ruby, 12, 2, 8},
           {K::JokerDim, 16, 1, 1},
           {K::JokerFreeze, 16, 1, 1},
           {K::JokerTime, 16, 1, 1}}}},
        {2,
         4,
         {{{K::Tp, 36, 100, 300},
           {K::Ruby, 16, 5, 15},
           {K::JokerDim, 16, 1, 2},
           {K::JokerFreeze, 16, 1, 2},
           {K::JokerTime, 16, 1, 2}}}},
        {3,
         5,
         {{{K::Tp, 32, 200, 500},
           {K::Ruby, 20, 10, 30},
           {K::JokerDim, 16, 1, 3},
           {K::JokerFreeze, 16, 1, 3},
           {K::JokerTime, 16, 1, 3}}}},
        {4,
         6,
         {{{K::Tp, 28, 300, 800},
           {K::Ruby, 24, 20, 60},
           {K::JokerDim, 16, 2, 4},
           {K::JokerFreeze, 16, 2, 4},
           {K::JokerTime, 16, 2, 4}}}},
    }};
    return table;
}

std::vector<EggReward> drawEggContents(int kind, std::mt19937_64& random) {
    const auto& table = eggContentsTable();
    auto contents = std::find_if(table.begin(), table.end(),
                                 [kind](const EggContents& c) { return c.kind == kind; });
    if (contents == table.end()) throw std::out_of_range("no egg of kind " + std::to_string(kind));
    std::vector<EggReward> rewards;
    std::uniform_int_distribution<int> percent(0, 99);
    for (int draw = 0; draw < contents->draws; ++draw) {
        int roll = percent(random);
        // Stands only if no line matches below, which needs percentages that sum to less than 100.
        const EggOdds* line = &contents->odds.back();
        for (const EggOdds& odds : contents->odds) {
            if (roll < odds.percent) {
                line = &odds;
                break;
            }
            // Makes the roll relative to the next line. For egg 1, a roll of 45 fails 45 < 40,
            // becomes 5, and 5 < 12 picks Ruby.
            roll -= odds.percent;
        }
        // The distribution requires min <= max in every table line; both ends can be drawn.
        const int amount = std::uniform_int_distribution<int>(line->min, line->max)(random);
        auto same = std::find_if(rewards.begin(), rewards.end(),
                                 [&](const EggReward& r) { return r.kind == line->kind; });
        if (same != rewards.end()) {
            same->amount += amount;
        } else {
            rewards.push_back({line->kind, amount});
        }
    }
    return rewards;
}

}  // namespace wordsky::server
