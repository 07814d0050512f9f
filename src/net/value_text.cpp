#include "net/value_text.h"

#include <algorithm>
#include <charconv>

#include "net/json_limits.h"

namespace wordsky::net {

std::string veriTemizle(const nlohmann::json& value) {
    std::string text = dumpLenient(value);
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

std::optional<std::int32_t> int32Of(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

}  // namespace wordsky::net
