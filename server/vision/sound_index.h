#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "server/word_catalog.h"

namespace wordsky::server {

/// The generated pronunciation files that the sound endpoint may serve, by file name. Built
/// once by listing the folder of each word ("<root>/<english>/"), so a request can only ever
/// name a file that is in the set; no part of a request becomes a path.
class SoundIndex {
  public:
    /// Lists `soundsRoot` (content "Words/Sounds") for the words of `words`. A missing folder
    /// gives an empty index.
    static SoundIndex scan(const std::filesystem::path& soundsRoot, const WordCatalog& words);

    /// The file served for `fileName` ("<english>_<Language>.<ext>"), or nullopt.
    std::optional<std::filesystem::path> find(const std::string& fileName) const;

    /// The file name of the pronunciation of `english` in `language`, or "" when none exists.
    std::string fileNameFor(const std::string& english, int language) const;

    std::size_t size() const { return files_.size(); }

  private:
    std::map<std::string, std::filesystem::path> files_;
    std::map<std::string, std::string> byStem_;  ///< "<english>_<Language>" to file name
};

}  // namespace wordsky::server
