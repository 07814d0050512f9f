/*
 * Loads one picture per distinct English name into the matcher at construction, then answers each
 * photo from that filled matcher. A match carries only a word id and a distance; recognise looks
 * the id up in the catalogue for the names and asks the sound index for the file. The catalogue
 * and the sound index are held by reference, so both must outlive this object.
 */
#include "server/vision/vision_recognizer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "server/log.h"

namespace wordsky::server {

namespace {

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shares its order with the names of a word: index 1 must be Turkish in both, so a new or moved
// language changes both.
const char* kIsoCodes[] = {"en", "tr", "de", "ru", "es", "it", "az", "fr", "nl", "ar", "uk"};

}  // namespace

VisionRecognizer::VisionRecognizer(const WordCatalog& words,
                                   const std::filesystem::path& imagesRoot,
                                   const SoundIndex& sounds)
    : words_(words), sounds_(sounds) {
    std::set<std::string> seen;
    for (const auto& word : words_.words()) {
        const std::string& english = word.names[0];
        // The insert comes last, so only usable names are remembered; a later word with the same
        // English name adds no second picture.
        if (english.empty() || english.find('/') != std::string::npos ||
            !seen.insert(english).second)
            continue;
        auto bytes = readFile(imagesRoot / (english + ".png"));
        if (!bytes) continue;
        // A file that does not decode leaves its word out of the matcher, and loading goes on.
        if (auto thumbnail = PictureMatcher::thumbnailOf(*bytes)) matcher_.add(word.id, *thumbnail);
    }
    logLine(spdlog::level::info, "vision_pictures", {{"loaded", std::to_string(matcher_.size())}});
}

nlohmann::json VisionRecognizer::recognise(const Thumbnail& photo, int language) const {
    nlohmann::json reply = nlohmann::json::array();
    for (const PictureMatch& match : matcher_.nearest(photo, kMaxRecognisedWords)) {
        const WordCatalog::Word* word = words_.word(match.wordId);
        if (!word) continue;
        // Distances run from 0 (the same picture) to about 2 (nothing alike).
        const double score = std::clamp(1.0 - match.distance / 2.0, 0.0, 1.0);
        // A distance of 0.5 gives 1 - 0.25 = 0.75, sent in both fields; the sound is the English
        // one (index 0) whatever `language` is.
        reply.push_back({{"description", word->names[0]},
                         {"score", score},
                         {"topicality", score},
                         {"locale", kIsoCodes[language]},
                         {"translatedWord", word->names[static_cast<std::size_t>(language)]},
                         {"soundWord", sounds_.fileNameFor(word->names[0], 0)}});
    }
    return reply;
}

}  // namespace wordsky::server
