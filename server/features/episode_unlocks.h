#pragma once

#include <vector>

#include "server/store/progress_store.h"
#include "server/word_catalog.h"

namespace wordsky::server {

/// Distinct episodes won (in any category) that open the first level category, "A1 LEVEL".
constexpr int kWinsForFirstLevel = 3;
/// Distinct episodes won (in any category) that open the "BONUS" category.
constexpr int kWinsForBonus = 10;

/// What a player has opened beyond the free categories; 0-based ids.
struct Unlocks {
    std::vector<int> categories;
    std::vector<int> episodes;
};

/// The level categories a player's wins open, plus what gifts opened. The levels form a
/// ladder A1, A2, B1, B2, C1, C2: A1 opens after kWinsForFirstLevel won episodes, each later
/// level once every episode of the level before it is won; BONUS opens after kWinsForBonus.
Unlocks unlocksFor(const WordCatalog& words, const std::vector<EpisodeResult>& won,
                   const std::vector<int>& giftedCategories,
                   const std::vector<int>& giftedEpisodes);

/// Whether the episode map offers `episodeId` to this player: a won episode always; otherwise
/// only the first not-yet-won episode of its category (in load order) that qualifies, where a
/// free or unlocked category qualifies every episode and a locked level category only its
/// unlocked episodes.
bool episodePlayable(const WordCatalog& words, const std::vector<EpisodeResult>& won,
                     const Unlocks& unlocks, int episodeId);

}  // namespace wordsky::server
