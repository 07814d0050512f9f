/*
 * Reads the two Unicode data files behind the emoji choice: the emoji list with its groups, and
 * the short names. The list keeps variation selectors while the name map drops them, so a listed
 * emoji has to go through toUtf8 with selectors removed before it is looked up among the names.
 */
#include "content/words_source_data.h"

#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "content/utf8.h"

namespace wordsky {
namespace {

// Carriage returns are stripped too, so files with Windows line ends read the same; blank text
// gives an empty string.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isVariationSelector(char32_t c) {
    return c == 0xFE0E || c == 0xFE0F;
}

}  // namespace

std::string toUtf8(const std::u32string& codePoints, bool withoutVariationSelectors) {
    std::string out;
    for (char32_t c : codePoints) {
        if (withoutVariationSelectors && isVariationSelector(c)) continue;
        appendUtf8(out, c);
    }
    return out;
}

std::size_t codePointCount(const std::string& utf8) {
    std::size_t count = 0;
    for (unsigned char c : utf8) {
        // Continuation bytes have the form 10xxxxxx and are skipped, so "é" (C3 A9) counts as 1.
        // The text is assumed to be valid UTF-8.
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::vector<EmojiEntry> readEmojiTest(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::vector<EmojiEntry> entries;
    std::string group;
    std::string subgroup;
    std::string line;
    while (std::getline(in, line)) {
        // Headings apply to the entries below them until the next heading of the same kind, so
        // these tests must come before the one that skips comment lines.
        if (line.rfind("# group:", 0) == 0) {
            group = trim(line.substr(8));
            continue;
        }
        if (line.rfind("# subgroup:", 0) == 0) {
            subgroup = trim(line.substr(11));
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const auto semicolon = line.find(';');
        if (semicolon == std::string::npos) continue;
        const auto hash = line.find('#', semicolon);
        // For "1F600 ; fully-qualified # ..." this yields "fully-qualified". Without a '#', the
        // length becomes huge and substr stops at the end of the line.
        const std::string status = trim(line.substr(semicolon + 1, hash - semicolon - 1));
        if (status != "fully-qualified") continue;
        EmojiEntry entry{{}, group, subgroup};
        std::istringstream hex(line.substr(0, semicolon));
        std::string code;
        // "1F468 200D 1F4BB" becomes three code points. A field that does not start as a
        // hexadecimal number makes stoul throw.
        while (hex >> code)
            entry.codePoints += static_cast<char32_t>(std::stoul(code, nullptr, 16));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::map<std::string, std::string> readCldrShortNames(const std::filesystem::path& file) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(file.c_str());
    if (!result) {
        throw std::runtime_error("cannot read " + file.string() + ": " + result.description());
    }
    std::map<std::string, std::string> names;
    for (pugi::xml_node annotation :
         document.child("ldml").child("annotations").children("annotation")) {
        if (std::string_view(annotation.attribute("type").value()) != "tts") continue;
        const std::string name = annotation.text().get();
        if (name.empty() || name == "↑↑↑") continue;
        std::string key = annotation.attribute("cp").value();
        // The annotation files leave variation selectors out; strip any that slipped in.
        for (const std::string selector : {"\xEF\xB8\x8F", "\xEF\xB8\x8E"}) {
            // Searching again after each removal also catches repeated selectors.
            for (auto at = key.find(selector); at != std::string::npos; at = key.find(selector)) {
                key.erase(at, selector.size());
            }
        }
        // emplace keeps the first name when two annotations end up with the same key.
        names.emplace(key, name);
    }
    return names;
}

}  // namespace wordsky
