#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace wordsky {

/// Where the media builder reads and writes.
struct MediaSettings {
    std::filesystem::path resourcesRoot;  ///< holds Words/words.xml and Words/words2.xml
    std::filesystem::path outputRoot;     ///< the generated resource root, e.g. build/generated
    std::filesystem::path cacheFolder;    ///< content-addressed media kept across builds
    std::filesystem::path font = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    std::filesystem::path iconTable;       ///< tab-separated: resource path, emoji code point (hex)
    std::filesystem::path wordEmojiTable;  ///< tab-separated: English text, emoji code point (hex)
    int jobs = 2;                          ///< worker threads
};

/// What a media build did, in counts of files.
struct MediaReport {
    int upToDate = 0;   ///< already in the output with the same inputs
    int fromCache = 0;  ///< copied from the cache
    int generated = 0;  ///< rendered or spoken now
    int removed = 0;    ///< output files no word or icon needs any more
    std::vector<std::string> failures;
    double seconds = 0;
};

/// The Debian packages the media build needs that are missing, each as a message naming the
/// package ("the emoji font ... is missing: install the Debian package fonts-noto-color-emoji").
std::vector<std::string> missingMediaRequirements(const MediaSettings& settings);

/// Makes every word picture ("Words/Images/<english>.png"), every pronunciation
/// ("Words/Sounds/<english>/<english>_<language name>.ogg") and every icon of the icon table under
/// `outputRoot`. Each file is keyed by a hash of its inputs and the tool versions; unchanged files
/// are left alone, files in the cache are copied, the rest are made on `jobs` threads. Files made
/// by an earlier build that nothing needs now are removed. Progress lines go to `progress`.
/// Throws std::runtime_error when the word files or the icon table cannot be read.
MediaReport buildMedia(const MediaSettings& settings, std::ostream& progress);

}  // namespace wordsky
