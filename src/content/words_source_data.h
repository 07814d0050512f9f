#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wordsky {

/// One fully-qualified emoji of the Unicode emoji test file, with its place in the emoji groups.
struct EmojiEntry {
    std::u32string codePoints;  ///< as listed, variation selectors included
    std::string group;          ///< e.g. "Food & Drink"
    std::string subgroup;       ///< e.g. "food-fruit"
};

/// Reads the fully-qualified emoji of "emoji-test.txt" in file order. Throws std::runtime_error
/// when the file cannot be read.
std::vector<EmojiEntry> readEmojiTest(const std::filesystem::path& file);

/// Reads the short text-to-speech names (type="tts") of a CLDR annotations file, keyed by the
/// emoji as UTF-8 without variation selectors. Names marked as inherited ("↑↑↑") are left out.
/// Throws std::runtime_error when the file cannot be read or parsed.
std::map<std::string, std::string> readCldrShortNames(const std::filesystem::path& file);

/// UTF-8 of a code point sequence; `withoutVariationSelectors` drops U+FE0E and U+FE0F.
std::string toUtf8(const std::u32string& codePoints, bool withoutVariationSelectors = false);

/// Number of code points of a UTF-8 text.
std::size_t codePointCount(const std::string& utf8);

}  // namespace wordsky
