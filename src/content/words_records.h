#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky {

/// Number of language columns of every word-database record ("L_0" ... "L_10").
inline constexpr int kWordColumnCount = 11;

/// The eleven names of a record, by column: English, Turkish, German, Russian, Spanish, Italian,
/// Azerbaijani, French, Dutch, Arabic, Ukrainian.
using ColumnTexts = std::array<std::string, kWordColumnCount>;

/// The eleven text fields shared by categories, episodes and words, in column order.
struct NamedInColumns {
    std::string english, turkish, german, russian, spanish, italian, azeri, french, dutch, arabic,
        ukrainian;

    NamedInColumns() = default;
    explicit NamedInColumns(const ColumnTexts& texts);

    /// The text of column `column` (0 English ... 10 Ukrainian). Precondition: 0 <= column < 11.
    const std::string& text(int column) const;
    /// All eleven texts in column order.
    ColumnTexts texts() const;
};

/// A category of the word tree. `id` is 0-based (the file's number minus one).
struct Category : NamedInColumns {
    std::int32_t id = 0;

    Category() = default;
    Category(std::int32_t newId, const ColumnTexts& names);
};

/// An episode: `id` is 0-based and unique over the whole file; `category_id` is the 0-based id of
/// the category that contains it.
struct Episode : NamedInColumns {
    std::int32_t category_id = 0;
    std::int32_t id = 0;

    Episode() = default;
    Episode(std::int32_t newId, std::int32_t newCategoryID, const ColumnTexts& names);
};

/// A word with its home category and episode (where "Words/words" lists it). The picture of a
/// word is "Words/Images/" + `english`; its sound "Words/Sounds/<english>/<english>_<language>".
struct Word : NamedInColumns {
    std::int32_t category_id = 0;
    std::int32_t episode_id = 0;
    std::int32_t id = 0;

    Word() = default;
    Word(std::int32_t newId, std::int32_t newCategoryID, std::int32_t newEpisodeID,
         const ColumnTexts& names);
};

/// The resource path of a word's picture: "Words/Images/<english>".
std::string wordPicture(const Word& word);

/// The resource path of a word's pronunciation in a language, given by its language name
/// ("English" ... "Ukrainian"): "Words/Sounds/<english>/<english>_<languageName>".
std::string wordSound(const Word& word, std::string_view languageName);

/// The playable word list of an episode ("Words/words2"): 0-based word ids in file order.
struct EpisodeWords {
    std::int32_t id = 0;
    std::vector<std::int32_t> words;

    EpisodeWords() = default;
    EpisodeWords(std::int32_t newId, std::vector<std::int32_t> newWords);
};

}  // namespace wordsky
