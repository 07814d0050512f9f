#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace wordsky::server {

/// What an egg may hold, named on the wire as the egg-opening popup reads it.
enum class EggRewardKind {
    Tp,           ///< "tevi"
    Ruby,         ///< "ruby"
    JokerDim,     ///< "joker1": screen-dimming jokers
    JokerFreeze,  ///< "joker2": word-freeze jokers
    JokerTime,    ///< "joker3": time-extension jokers
};

/// One reward of an opened egg: its kind and how many.
struct EggReward {
    EggRewardKind kind = EggRewardKind::Tp;
    int amount = 0;
    friend bool operator==(const EggReward&, const EggReward&) = default;
};

/// The name of `kind` on the wire ("tevi", "ruby", "joker1" ...).
const char* eggRewardName(EggRewardKind kind);

/// One line of an egg's odds: the chance of the kind in each draw (in percent) and the amount
/// drawn for it, evenly from `min` to `max`.
struct EggOdds {
    EggRewardKind kind;
    int percent;
    int min;
    int max;
};

/// The odds of one egg kind: `draws` draws, each one line of `odds` by its chance.
struct EggContents {
    int kind;
    int draws;
    std::array<EggOdds, 5> odds;
};

/// The odds of the four egg kinds (1 brown to 4 purple), as server/README.md documents them.
const std::array<EggContents, 4>& eggContentsTable();

/// Opens an egg of `kind` (1 to 4): draws its rewards by the table. Draws of the same kind are
/// one reward with the amounts added, in the order first drawn, so an egg holds one to five
/// rewards. Throws std::out_of_range for another kind.
std::vector<EggReward> drawEggContents(int kind, std::mt19937_64& random);

}  // namespace wordsky::server
