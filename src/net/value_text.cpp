/*
 * Reads flags and 32-bit integers out of JSON fields by way of their text. A field is first
 * serialised, then either stripped of quotes and backslashes (the cleaned readers, through
 * fieldText()) or left as it is (rawInt32()), and the text goes to parseInt32() or parseBool(). A
 * missing object, a missing field and unreadable text all end as nullopt, so callers cannot tell
 * them apart.
 */
#include "net/value_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "net/json_limits.h"

namespace wordsky::net {

std::string veriTemizle(const nlohmann::json& value) {
    std::string text = dumpLenient(value);
    // Works on the serialised text, so the letter of an escape sequence survives: a line break,
    // written \n in JSON, leaves an n.
    std::erase_if(text, [](char c) { return c == '\\' || c == '"'; });
    return text;
}

std::optional<std::string> fieldText(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return veriTemizle(*it);
}

std::optional<std::string> fieldText(const std::optional<nlohmann::json>& object,
                                     std::string_view key) {
    if (!object) return std::nullopt;
    return fieldText(*object, key);
}

namespace {

std::string_view trimmed(std::string_view text) {
    // The cast matters: std::isspace is undefined for a negative char, which a UTF-8 byte can be.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::int32_t> parseInt32(std::string_view text) {
    text = trimmed(text);
    // from_chars takes a minus but not a plus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    // "+-5" and a lone "+" still have their plus here, so from_chars refuses both.
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use: "12.5" yields 12 with `at` on the
    // dot, and the end check turns that into nullopt.
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

std::optional<bool> parseBool(std::string_view text) {
    text = trimmed(text);
    auto is = [&](std::string_view word) {
        return text.size() == word.size() &&
               std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
                   // Only the text is lowered, so `word` must be given in lower case.
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    };
    if (is("true")) return true;
    if (is("false")) return false;
    return std::nullopt;
}

std::optional<std::int32_t> rawInt32(const std::optional<nlohmann::json>& object,
                                     std::string_view key) {
    if (!object || !object->is_object()) return std::nullopt;
    const auto it = object->find(key);
    if (it == object->end()) return std::nullopt;
    return parseInt32(dumpLenient(*it));
}

std::optional<std::int32_t> cleanedInt32(const std::optional<nlohmann::json>& object,
                                         std::string_view key) {
    const auto text = fieldText(object, key);
    return text ? parseInt32(*text) : std::nullopt;
}

std::optional<bool> cleanedBool(const std::optional<nlohmann::json>& object, std::string_view key) {
    const auto text = fieldText(object, key);
    // The numbers 1 and 0 are not flags; they read as nullopt.
    return text ? parseBool(*text) : std::nullopt;
}

}  // namespace wordsky::net
