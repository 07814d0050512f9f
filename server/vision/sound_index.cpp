/*
 * Lists the pronunciation files on disk once, then answers lookups from two maps without touching
 * the disk again. One map leads from a full file name to its path, the other from a stem to a file
 * name, so the name fileNameFor gives can be passed to find.
 */
#include "server/vision/sound_index.h"

#include <set>
#include <system_error>

#include "server/languages.h"

namespace wordsky::server {

SoundIndex SoundIndex::scan(const std::filesystem::path& soundsRoot, const WordCatalog& words) {
    SoundIndex index;
    std::set<std::string> seen;
    for (const auto& word : words.words()) {
        const std::string& english = word.names[0];
        // A word name that could step out of its folder is not a word folder.
        if (english.empty() || english.find('/') != std::string::npos || english == "." ||
            english == "..")
            continue;
        if (!seen.insert(english).second) continue;
        std::error_code ec;
        std::filesystem::directory_iterator it(soundsRoot / english, ec);
        if (ec) continue;
        for (const auto& entry : it) {
            if (!entry.is_regular_file(ec)) continue;
            std::string name = entry.path().filename().string();
            std::string stem = entry.path().stem().string();
            // The stem must begin with the folder's own word: in folder "cat", "cat_Turkish" stays
            // and "dog_Turkish" is passed over.
            if (stem.rfind(english + "_", 0) != 0) continue;
            index.files_.emplace(name, entry.path());
            // emplace keeps the first entry, so with two extensions for one stem both files can be
            // found, but fileNameFor names only the one listed first.
            index.byStem_.emplace(stem, name);
        }
    }
    return index;
}

std::optional<std::filesystem::path> SoundIndex::find(const std::string& fileName) const {
    auto it = files_.find(fileName);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

std::string SoundIndex::fileNameFor(const std::string& english, int language) const {
    auto it = byStem_.find(english + "_" + languageName(language));
    return it == byStem_.end() ? std::string() : it->second;
}

}  // namespace wordsky::server
