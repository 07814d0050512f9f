/*
 * Turns a content plan into the two XML texts of the word database: the full tree with names, and
 * the play lists that refer to words by number. Both walk categories and episodes in the same
 * order and count episodes from 1 across the whole plan, which is what makes an episode number
 * mean the same in both texts. Changing the order or the counting in one requires the same change
 * in the other.
 */
#include "content/words_xml_writer.h"

namespace wordsky {
namespace {

constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

std::string nameAttributes(const ColumnTexts& names) {
    std::string out;
    for (int column = 0; column < kWordColumnCount; ++column) {
        out += " L_" + std::to_string(column) + "=\"" + xmlEscape(names[column]) + "\"";
    }
    return out;
}

}  // namespace

// Works in one pass over the source, so the '&' of an inserted entity is not escaped again: "a &
// b" becomes "a &amp; b". Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string wordsXml(const ContentPlan& plan) {
    std::string out = kHeader;
    out += "<words>\n";
    // Not reset per category: with two episodes in the first category and one in the second, the
    // numbers are 1, 2 and 3.
    int episodeNumber = 1;
    for (const auto& category : plan.categories) {
        out += "  <category id=\"" + std::to_string(category.id + 1) + "\"" +
               nameAttributes(category.names);
        if (category.episodes.empty()) {
            out += "/>\n";
            continue;
        }
        out += ">\n";
        for (const auto& episode : category.episodes) {
            // The number is taken before the check for home words, so an episode without them
            // still uses one up.
            out += "    <episode id=\"" + std::to_string(episodeNumber++) + "\"" +
                   nameAttributes(episode.names);
            if (episode.homeWords.empty()) {
                out += "/>\n";
                continue;
            }
            out += ">\n";
            for (int id : episode.homeWords) {
                // Ids in the plan are 0-based positions in its word list, so each must be a valid
                // index; words[0] is written with ID 1.
                const auto& word = plan.words[static_cast<std::size_t>(id)];
                out += "      <word>\n        <ID>" + std::to_string(id + 1) + "</ID>\n";
                for (int column = 0; column < kWordColumnCount; ++column) {
                    const std::string tag = "L_" + std::to_string(column);
                    out += "        <" + tag + ">" + xmlEscape(word.names[column]) + "</" + tag +
                           ">\n";
                }
                out += "      </word>\n";
            }
            out += "    </episode>\n";
        }
        out += "  </category>\n";
    }
    out += "</words>\n";
    return out;
}

std::string episodeWordsXml(const ContentPlan& plan) {
    std::string out = kHeader;
    out += "<words>\n";
    int episodeNumber = 1;
    for (const auto& category : plan.categories) {
        for (const auto& episode : category.episodes) {
            // An episode with an empty play list still gets its element, keeping the numbering in
            // step with wordsXml.
            out += "  <episode id=\"" + std::to_string(episodeNumber++) + "\">\n";
            for (int id : episode.playList) {
                out += "    <word><ID>" + std::to_string(id + 1) + "</ID></word>\n";
            }
            out += "  </episode>\n";
        }
    }
    out += "</words>\n";
    return out;
}

}  // namespace wordsky
