#include "net/value_text.h"

#include <algorithm>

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

}  // namespace wordsky::net
