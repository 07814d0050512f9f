/*
 * Builds the word-database records and converts between their named language fields and a plain
 * array indexed by column. The array constructor and the column lookup must agree on the order,
 * since writers and readers of columns go through them. The resource paths are derived from a
 * word's English text, so changing that text also changes where its picture and sounds are looked
 * up.
 */
#include "content/words_records.h"

#include <utility>

namespace wordsky {

NamedInColumns::NamedInColumns(const ColumnTexts& t)
    : english(t[0]),
      turkish(t[1]),
      german(t[2]),
      russian(t[3]),
      spanish(t[4]),
      italian(t[5]),
      azeri(t[6]),
      french(t[7]),
      dutch(t[8]),
      arabic(t[9]),
      ukrainian(t[10]) {}

const std::string& NamedInColumns::text(int column) const {
    switch (column) {
        case 0:
            return english;
        case 1:
            return turkish;
        case 2:
            return german;
        case 3:
            return russian;
        case 4:
            return spanish;
        case 5:
            return italian;
        case 6:
            return azeri;
        case 7:
            return french;
        case 8:
            return dutch;
        case 9:
            return arabic;
        // Column 10 lands here, and so would a number outside the range, so a wrong column shows
        // up as Ukrainian text rather than an error.
        default:
            return ukrainian;
    }
}

ColumnTexts NamedInColumns::texts() const {
    ColumnTexts all;
    for (int column = 0; column < kWordColumnCount; ++column) all[column] = text(column);
    return all;
}

Category::Category(std::int32_t newId, const ColumnTexts& names)
    : NamedInColumns(names), id(newId) {}

Episode::Episode(std::int32_t newId, std::int32_t newCategoryID, const ColumnTexts& names)
    : NamedInColumns(names), category_id(newCategoryID), id(newId) {}

Word::Word(std::int32_t newId, std::int32_t newCategoryID, std::int32_t newEpisodeID,
           const ColumnTexts& names)
    : NamedInColumns(names), category_id(newCategoryID), episode_id(newEpisodeID), id(newId) {}

EpisodeWords::EpisodeWords(std::int32_t newId, std::vector<std::int32_t> newWords)
    : id(newId), words(std::move(newWords)) {}

// The path carries no file extension: "apple" gives "Words/Images/apple".
std::string wordPicture(const Word& word) {
    return "Words/Images/" + word.english;
}

std::string wordSound(const Word& word, std::string_view languageName) {
    return "Words/Sounds/" + word.english + "/" + word.english + "_" + std::string(languageName);
}

}  // namespace wordsky
