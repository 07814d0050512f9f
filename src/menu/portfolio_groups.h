#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace wordsky {

class WordDatabase;
struct Word;

/// The counts of one word in one language, as the server keeps them: how often the player
/// answered it right (`dogru`) and wrong (`yanlis`). `kelime_id` is the in-memory word id and
/// `language_id` the language index the word was played in.
struct PortfolyoWords {
    std::int32_t kelime_id = 0;
    std::int32_t language_id = 0;
    std::int32_t dogru = 0;
    std::int32_t yanlis = 0;

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(PortfolyoWords, kelime_id, language_id, dogru,
                                                yanlis)
    friend bool operator==(const PortfolyoWords&, const PortfolyoWords&) = default;
};

/// The words of one category that the player has met: `id` is the category id, `name` its name
/// in the native language, `words` the entries in the order they were met.
struct PortfolyoCategorys {
    std::int32_t id = 0;
    std::string name;
    std::vector<PortfolyoWords> words;
};

/// The portfolio grouped by category.
struct PortfolioGroups {
    /// Categories in the order they were first met: single-player ones first, then those only
    /// met in duels.
    std::vector<PortfolyoCategorys> categories;
    /// Ids of entries in the target language that name no word of the database; they are
    /// neither grouped nor shown.
    std::vector<std::int32_t> unknownWords;
};

/// The word at position `kelimeId` of the word list (the server's word ids are positions),
/// or null when the list has no such position.
const Word* portfolioWord(const WordDatabase& database, std::int32_t kelimeId);

/// Groups the single-player and duel counts of the target language by the home category of
/// each word, merging a duel entry into the single-player entry of the same word (counts
/// added). Entries of other languages are left out. A word and a category are taken by
/// position (`kelime_id` indexes the word list, the word's `category_id` the category list);
/// a category is named in `nativeLanguage` ("undefined" outside 0 to 10).
PortfolioGroups groupPortfolio(const WordDatabase& database,
                               const std::vector<PortfolyoWords>& singleWords,
                               const std::vector<PortfolyoWords>& multiWords, int targetLanguage,
                               int nativeLanguage);

/// How far a category is: `total` counts the word ids of every episode list of the category
/// (an id listed by two episodes twice), `met` the group's entries for each of those ids, and
/// `percent` is met of total in percent with one decimal. A met word that no episode of its
/// category lists counts in neither.
struct CategoryProgress {
    int met = 0;
    int total = 0;
    float percent = 0.0f;
};

CategoryProgress categoryProgress(const WordDatabase& database, const PortfolyoCategorys& category);

/// A percentage as the portfolio writes it: "%" and the number in its shortest decimal form
/// ("%50", "%33.3", "%62.5").
std::string percentText(float percent);

}  // namespace wordsky
