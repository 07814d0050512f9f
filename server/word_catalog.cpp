/*
 * Answers questions about words, episodes and categories from the lists filled through the add
 * methods. The three lookups by id share one template, and the level test builds on the category
 * lookup. Returned pointers lead into the vectors, so adding another item of that kind may
 * invalidate them.
 */
#include "server/word_catalog.h"

#include <algorithm>

namespace wordsky::server {

namespace {

template <typename T>
const T* byId(const std::vector<T>& list, int id) {
    // Ids equal positions in a well-formed database; fall back to a scan if they do not.
    if (id >= 0 && static_cast<std::size_t>(id) < list.size() &&
        list[static_cast<std::size_t>(id)].id == id) {
        // Id 7 at position 7 is returned without a search; if position 7 holds id 9, the scan
        // below looks for 7 instead.
        return &list[static_cast<std::size_t>(id)];
    }
    auto it = std::find_if(list.begin(), list.end(), [id](const T& item) { return item.id == id; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

bool isLevelCategoryName(const std::string& english) {
    static const std::array<const char*, 7> kLevels = {
        "BONUS", "A1 LEVEL", "A2 LEVEL", "B1 LEVEL", "B2 LEVEL", "C1 LEVEL", "C2 LEVEL"};
    // The whole text must match, case included: "A1 LEVEL" passes, "A1 Level" does not.
    return std::any_of(kLevels.begin(), kLevels.end(),
                       [&](const char* level) { return english == level; });
}

const WordCatalog::Word* WordCatalog::word(int id) const {
    return byId(words_, id);
}

const WordCatalog::Episode* WordCatalog::episode(int id) const {
    return byId(episodes_, id);
}

const WordCatalog::Category* WordCatalog::category(int id) const {
    return byId(categories_, id);
}

bool WordCatalog::isLevelCategory(int categoryId) const {
    const Category* c = category(categoryId);
    // An unknown id gives a null category and so counts as no level.
    return c && isLevelCategoryName(c->english);
}

std::vector<int> WordCatalog::episodesOf(int categoryId) const {
    std::vector<int> out;
    for (const Episode& e : episodes_) {
        if (e.categoryId == categoryId) out.push_back(e.id);
    }
    return out;
}

}  // namespace wordsky::server
