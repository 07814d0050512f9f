#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "server/vision/picture_matcher.h"
#include "server/vision/sound_index.h"
#include "server/word_catalog.h"

namespace wordsky::server {

/// Most words one photo is answered with.
constexpr std::size_t kMaxRecognisedWords = 5;

/// Turns a photo into the upload reply: the nearest word pictures, each as a record with the
/// English word, its name in the requested language and its pronunciation file.
class VisionRecognizer {
  public:
    /// Reads the word pictures, "<english>.png" per word in `imagesRoot`, once: their grids are
    /// what every photo is compared with.
    VisionRecognizer(const WordCatalog& words, const std::filesystem::path& imagesRoot,
                     const SoundIndex& sounds);

    /// The reply array for `photo` in language `language` (index 0 to 10): up to five objects
    /// with "description", "score", "topicality", "locale", "translatedWord" and "soundWord".
    /// Empty when no word picture is available. Safe on any thread.
    nlohmann::json recognise(const Thumbnail& photo, int language) const;

  private:
    const WordCatalog& words_;
    const SoundIndex& sounds_;
    PictureMatcher matcher_;
};

}  // namespace wordsky::server
