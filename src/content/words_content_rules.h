#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content/words_records.h"

namespace wordsky {

/// What a category of the word tree holds.
enum class CategoryKind {
    AllWords,  ///< the whole vocabulary; has no episodes of its own
    Theme,     ///< the home of the words of its emoji subgroups
    Bonus,     ///< mixed episodes drawn from every theme
    Level,     ///< one sixth of the vocabulary by rising difficulty
};

/// One row of the category table.
struct CategoryRule {
    int id = 0;  ///< in-memory category id, equal to the row's position
    CategoryKind kind = CategoryKind::Theme;
    std::vector<std::string> subgroups;  ///< emoji subgroups whose words live here
    ColumnTexts names;
};

/// The hand-kept choices of the word generator, read from the files of tools/words/.
struct ContentRules {
    std::vector<CategoryRule> categories;
    std::map<std::string, int> wordThemes;  ///< CLDR English name -> category id
    int maxWords = 0;                       ///< longest name in words; 0 for no limit
    std::vector<std::string> excludedWholeWords;
    std::vector<std::string> excludedPhrases;
    std::vector<std::string> excludedNames;
    std::map<std::string, int> tiers;  ///< emoji subgroup -> difficulty tier 1 to 6
};

/// Reads categories.tsv, word-themes.tsv, exclude.tsv and difficulty.tsv from `folder`. Throws
/// std::runtime_error naming the file and line of anything it cannot read.
ContentRules readContentRules(const std::filesystem::path& folder);

/// True when the rules leave the CLDR English name `name` out of the vocabulary.
bool isExcludedName(const ContentRules& rules, const std::string& name);

}  // namespace wordsky
