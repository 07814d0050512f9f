/*
 * Works out from a player's wins and gifts which categories are open, and whether one given
 * episode can be played. Both entry points reduce the results to a set of distinct episode ids, so
 * winning an episode twice counts once. The Unlocks built by the first have the form the second
 * takes to judge locked level categories.
 */
#include "server/features/episode_unlocks.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace wordsky::server {

namespace {

bool contains(const std::vector<int>& list, int id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

std::set<int> wonIds(const std::vector<EpisodeResult>& won) {
    std::set<int> ids;
    for (const EpisodeResult& r : won) ids.insert(r.episodeId);
    return ids;
}

int categoryNamed(const WordCatalog& words, const std::string& english) {
    for (const auto& c : words.categories()) {
        if (c.english == english) return c.id;
    }
    return -1;
}

// Also true for a category without episodes, so an empty level does not hold up the next.
bool allWon(const WordCatalog& words, int categoryId, const std::set<int>& won) {
    for (int episode : words.episodesOf(categoryId)) {
        if (!won.count(episode)) return false;
    }
    return true;
}

}  // namespace

Unlocks unlocksFor(const WordCatalog& words, const std::vector<EpisodeResult>& won,
                   const std::vector<int>& giftedCategories,
                   const std::vector<int>& giftedEpisodes) {
    Unlocks out{giftedCategories, giftedEpisodes};
    const std::set<int> wins = wonIds(won);
    // Skips the -1 of an unknown name and categories already gifted.
    auto open = [&](int categoryId) {
        if (categoryId >= 0 && !contains(out.categories, categoryId))
            out.categories.push_back(categoryId);
    };
    static const std::array<const char*, 6> kLadder = {"A1 LEVEL", "A2 LEVEL", "B1 LEVEL",
                                                       "B2 LEVEL", "C1 LEVEL", "C2 LEVEL"};
    int previous = -1;
    for (std::size_t step = 0; step < kLadder.size(); ++step) {
        int level = categoryNamed(words, kLadder[step]);
        if (level < 0) break;
        bool earned = step == 0 ? static_cast<int>(wins.size()) >= kWinsForFirstLevel
                                : allWon(words, previous, wins);
        // A gifted level does not carry the ladder past an unearned one: with B1 gifted but A2
        // unearned, the loop ends here and B2 stays shut.
        if (!earned) break;
        open(level);
        previous = level;
    }
    if (static_cast<int>(wins.size()) >= kWinsForBonus) open(categoryNamed(words, "BONUS"));
    std::sort(out.categories.begin(), out.categories.end());
    return out;
}

bool episodePlayable(const WordCatalog& words, const std::vector<EpisodeResult>& won,
                     const Unlocks& unlocks, int episodeId) {
    const WordCatalog::Episode* episode = words.episode(episodeId);
    if (!episode) return false;
    const std::set<int> wins = wonIds(won);
    if (wins.count(episodeId)) return true;
    int category = episode->categoryId;
    bool everyEpisode = !words.isLevelCategory(category) || contains(unlocks.categories, category);
    for (int candidate : words.episodesOf(category)) {
        if (wins.count(candidate)) continue;
        // The first qualifying unwon episode decides. With episodes 4, 5, 6 and 4 won, an open
        // category offers 5; a locked one with only 6 unlocked passes over 5 and offers 6.
        if (everyEpisode || contains(unlocks.episodes, candidate)) return candidate == episodeId;
    }
    return false;
}

}  // namespace wordsky::server
