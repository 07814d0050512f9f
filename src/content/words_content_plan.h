#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/words_content_rules.h"
#include "content/words_records.h"
#include "content/words_source_data.h"

namespace wordsky {

/// CLDR locale of each language column: en, tr, de, ru, es, it, az, fr, nl, ar, uk.
extern const std::array<const char*, kWordColumnCount> kColumnLocales;

/// The data the vocabulary is chosen from.
struct ContentSources {
    std::vector<EmojiEntry> emoji;  ///< the emoji test file, in file order
    /// CLDR short names per column, keyed by the emoji's UTF-8 without variation selectors.
    std::array<std::map<std::string, std::string>, kWordColumnCount> names;
    /// True when a picture can be made for the emoji (a single code point).
    std::function<bool(char32_t)> hasPicture;
};

/// A word of the vocabulary.
struct PlannedWord {
    char32_t emoji = 0;
    std::string subgroup;
    int categoryId = 0;  ///< its home theme
    ColumnTexts names;   ///< names[0] is the file-safe English text
    double difficulty = 0;
};

struct PlannedEpisode {
    ColumnTexts names;
    std::vector<int> homeWords;  ///< word ids listed under this episode in "Words/words"
    std::vector<int> playList;   ///< word ids the episode plays ("Words/words2")
};

struct PlannedCategory {
    int id = 0;
    CategoryKind kind = CategoryKind::Theme;
    ColumnTexts names;
    std::vector<PlannedEpisode> episodes;
};

/// The whole word tree, with 0-based ids: words are numbered in tree order, so that a word's id
/// is its position in `words`.
struct ContentPlan {
    std::vector<PlannedWord> words;
    std::vector<PlannedCategory> categories;
    std::vector<std::string> notes;  ///< emoji left out and why, for the generator's report
};

/// Fewest and most words an episode plays.
inline constexpr int kMinEpisodeWords = 6;
inline constexpr int kMaxEpisodeWords = 12;

/// Chooses the vocabulary and shapes the tree. Throws std::runtime_error when the rules cannot be
/// met (a theme with fewer than six words, a category id out of range).
ContentPlan planContent(const ContentSources& sources, const ContentRules& rules);

/// The file-safe form of a CLDR English name, or "" when it has none: a possessive owner is
/// dropped ("woman’s hat" -> "hat"), Latin accents are folded ("piñata" -> "pinata"), and the
/// result must consist of ASCII letters and digits with single inner spaces or hyphens.
std::string fileSafeEnglish(const std::string& name);

/// True when two words would be confused in one round: some language gives both the same name.
bool namesClash(const ColumnTexts& a, const ColumnTexts& b);

}  // namespace wordsky
