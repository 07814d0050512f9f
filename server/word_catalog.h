#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "server/languages.h"

namespace wordsky::server {

/// What the server needs to know of the word database: ids, names and the episode lists.
/// Ids are the 0-based in-memory ids the client uses.
class WordCatalog {
  public:
    struct Category {
        int id = 0;
        std::string english;
    };
    struct Episode {
        int id = 0;
        int categoryId = 0;
    };
    struct Word {
        int id = 0;
        int categoryId = 0;
        std::array<std::string, kLanguageCount> names;  ///< by language index
    };
    /// The words an episode plays, from the episode word lists.
    struct EpisodeWords {
        int episodeId = 0;
        std::vector<int> words;
    };

    void addCategory(Category category) { categories_.push_back(std::move(category)); }
    void addEpisode(Episode episode) { episodes_.push_back(episode); }
    void addWord(Word word) { words_.push_back(std::move(word)); }
    void addEpisodeWords(EpisodeWords list) { episodeWords_.push_back(std::move(list)); }

    /// Categories and episodes in load order (the order the episode map walks them).
    const std::vector<Category>& categories() const { return categories_; }
    const std::vector<Episode>& episodes() const { return episodes_; }
    const std::vector<Word>& words() const { return words_; }
    /// The episode word lists in load order; the duel draws its words from them.
    const std::vector<EpisodeWords>& episodeWords() const { return episodeWords_; }

    /// The word with `id`, or nullptr when no word has it.
    const Word* word(int id) const;
    /// The episode with `id`, or nullptr.
    const Episode* episode(int id) const;
    /// The category with `id`, or nullptr.
    const Category* category(int id) const;

    /// True for the categories whose content unlocks (BONUS and the A1 to C2 levels).
    bool isLevelCategory(int categoryId) const;

    /// Episode ids of a category, in load order.
    std::vector<int> episodesOf(int categoryId) const;

  private:
    std::vector<Category> categories_;
    std::vector<Episode> episodes_;
    std::vector<Word> words_;
    std::vector<EpisodeWords> episodeWords_;
};

/// The English texts that mark a level category.
bool isLevelCategoryName(const std::string& english);

}  // namespace wordsky::server

namespace wordsky::server {

/// Builds the catalogue from the word files under `resourcesDir` ("Words/words.xml" and
/// "Words/words2.xml"). A missing or broken file leaves the catalogue short; the issues are
/// logged, one line each.
WordCatalog loadWordCatalog(const std::filesystem::path& resourcesDir);

}  // namespace wordsky::server
