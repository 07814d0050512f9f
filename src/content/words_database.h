#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/words_load_issue.h"
#include "content/words_records.h"

namespace spdlog {
class logger;
}

namespace wordsky {

/// Text of a resource addressed by path without extension ("Words/words"), or nullopt when the
/// resource set has no such text.
using ResourceTextLookup = std::function<std::optional<std::string>(const std::string& path)>;

/// True when the resource set holds a picture at that path without extension.
using PictureExists = std::function<bool(const std::string& path)>;

/// The game's vocabulary: the category / episode / word tree of "Words/words" and the playable
/// episode word lists of "Words/words2", read once and never changed afterwards.
///
/// Free of the engine: it reads text handed to it, so both the client's `WordsSystem` service and
/// the reference server use it. Ids are 0-based (the files number from 1). Every lookup scans its
/// list in file order and never fails: an unknown id gives the list's first record. An empty list
/// gives a shared empty record (id -1) or an empty word list. Not thread-safe while loading;
/// safe to read from any thread once loaded.
class WordDatabase {
  public:
    /// Resource paths of the two word files.
    static constexpr std::string_view kWordsResource = "Words/words";
    static constexpr std::string_view kEpisodeWordsResource = "Words/words2";

    /// Reads "Words/words" then "Words/words2" through `lookup`. A missing file is recorded as an
    /// issue (line 0) and leaves its lists empty.
    void load(const ResourceTextLookup& lookup);

    /// Appends the categories, episodes and words of one "Words/words" text. `fileName` names the
    /// text in issues. Malformed parts are recorded as issues and skipped; everything else loads.
    void LoadXML(std::string_view text, std::string_view fileName);

    /// Appends the episode word lists of one "Words/words2" text, as `LoadXML` does.
    void LoadXML2(std::string_view text, std::string_view fileName);

    /// The lists in file order.
    const std::vector<Category>& categorys() const { return categorys_; }
    const std::vector<Episode>& episodes() const { return episodes_; }
    const std::vector<Word>& words() const { return words_; }
    const std::vector<EpisodeWords>& episodeWords() const { return episodeWords_; }

    /// Problems met by the loads so far, in the order they were found.
    const std::vector<WordsLoadIssue>& issues() const { return issues_; }

    /// The first word whose id is `wordID`, else the first word.
    const Word& getWord(std::int32_t wordID) const;
    /// The first category whose id is `categoryID`, else the first category.
    const Category& getCategory(std::int32_t categoryID) const;
    /// The first episode whose id is `episodeID`, else the first episode.
    const Episode& getEpisode(std::int32_t episodeID) const;
    /// The word ids of the first "Words/words2" entry whose id is `episodeID`, else those of the
    /// first entry.
    const std::vector<std::int32_t>& getEpisodeWords(std::int32_t episodeID) const;

    /// The category id of the episode at position `episodePosition` of `episodes()` (not a lookup
    /// by id). 0 for a negative position and for one past the end.
    std::int32_t getCategoryID(std::int32_t episodePosition) const;

    /// Maintenance check: logs (at info) the words whose picture "Words/Images/<english>" is
    /// missing, in the fixed lines of the content team, and returns their English texts.
    std::vector<std::string> gorselTest(const PictureExists& pictureExists,
                                        spdlog::logger& log) const;

  private:
    void report(std::string_view file, int line, std::string reason);

    std::vector<Category> categorys_;
    std::vector<Episode> episodes_;
    std::vector<Word> words_;
    std::vector<EpisodeWords> episodeWords_;
    std::vector<WordsLoadIssue> issues_;
};

/// Parses a 32-bit decimal integer with optional sign, allowing white space around it; nullopt for
/// anything else (including out-of-range values).
std::optional<std::int32_t> parseWordNumber(std::string_view text);

}  // namespace wordsky
