/*
 * Sorts a player's per-word answer counts into word categories and works out how far a category
 * has come. groupPortfolio resolves an entry to its word, finds or creates the group of that
 * word's category and adds duel counts to the single-player ones. categoryProgress takes one
 * finished group and measures it against the episode lists of the same category. Nothing is kept
 * between calls, and the database is only read.
 */
#include "menu/portfolio_groups.h"

#include <algorithm>

#include "content/language_record_text.h"
#include "content/success_rate.h"
#include "content/words_database.h"
#include "core/languages.h"

namespace wordsky {
namespace {

/// The category at position `id`; the database's fallback when the position is outside the
/// list (a word file that numbers its categories with gaps).
const Category& categoryAt(const WordDatabase& database, std::int32_t id) {
    const auto& categories = database.categorys();
    // The sign test has to come first: a negative id cast to size_t would become a huge number.
    if (id >= 0 && static_cast<std::size_t>(id) < categories.size())
        return categories[static_cast<std::size_t>(id)];
    return database.getCategory(id);
}

}  // namespace

const Word* portfolioWord(const WordDatabase& database, std::int32_t kelimeId) {
    const auto& words = database.words();
    if (kelimeId < 0 || static_cast<std::size_t>(kelimeId) >= words.size()) return nullptr;
    return &words[static_cast<std::size_t>(kelimeId)];
}

PortfolioGroups groupPortfolio(const WordDatabase& database,
                               const std::vector<PortfolyoWords>& singleWords,
                               const std::vector<PortfolyoWords>& multiWords, int targetLanguage,
                               int nativeLanguage) {
    PortfolioGroups out;
    // Returns a pointer into out.categories, which a later push_back may move, so both loops below
    // use it before they call groupOf again.
    auto groupOf = [&](const PortfolyoWords& entry) -> PortfolyoCategorys* {
        const Word* word = portfolioWord(database, entry.kelime_id);
        if (!word) {
            // There is no check for duplicates, so an id that is unknown in both input lists is
            // recorded twice.
            out.unknownWords.push_back(entry.kelime_id);
            return nullptr;
        }
        for (auto& group : out.categories) {
            if (group.id == word->category_id) return &group;
        }
        PortfolyoCategorys group;
        group.id = word->category_id;
        group.name = recordText(categoryAt(database, group.id), nativeLanguage);
        out.categories.push_back(std::move(group));
        return &out.categories.back();
    };
    for (const auto& entry : singleWords) {
        if (entry.language_id != targetLanguage) continue;
        // Single-player entries are appended without a search, so the group keeps their input
        // order.
        if (PortfolyoCategorys* group = groupOf(entry)) group->words.push_back(entry);
    }
    for (const auto& entry : multiWords) {
        if (entry.language_id != targetLanguage) continue;
        PortfolyoCategorys* group = groupOf(entry);
        if (!group) continue;
        auto same = std::find_if(group->words.begin(), group->words.end(),
                                 [&](const auto& w) { return w.kelime_id == entry.kelime_id; });
        if (same == group->words.end()) {
            group->words.push_back(entry);
            continue;
        }
        // A word with 3 right and 1 wrong alone and 2 right and 2 wrong in duels ends up as 5
        // right and 3 wrong.
        same->dogru += entry.dogru;
        same->yanlis += entry.yanlis;
    }
    return out;
}

CategoryProgress categoryProgress(const WordDatabase& database,
                                  const PortfolyoCategorys& category) {
    CategoryProgress p;
    for (const Episode& episode : database.episodes()) {
        if (episode.category_id != category.id) continue;
        const auto& ids = database.getEpisodeWords(episode.id);
        p.total += static_cast<int>(ids.size());
        for (std::int32_t id : ids) {
            p.met +=
                static_cast<int>(std::count_if(category.words.begin(), category.words.end(),
                                               [id](const auto& w) { return w.kelime_id == id; }));
        }
    }
    // The helper is given met and not yet met, not met and total: 7 entries met out of 20 listed
    // ids go in as 7 and 13.
    p.percent = Languages::basariOraniHesaplama(static_cast<float>(p.met),
                                                static_cast<float>(p.total - p.met));
    return p;
}

std::string percentText(float percent) {
    return "%" + successRateNumber(percent);
}

}  // namespace wordsky
