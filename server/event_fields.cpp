#include "server/event_fields.h"

#include <charconv>

namespace wordsky::server {

std::optional<std::int64_t> parseDecimal(const std::string& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::string requireText(const nlohmann::json& data, const std::string& key, std::size_t maxBytes) {
    auto it = data.find(key);
    if (it == data.end()) throw FieldError{"missing field " + key};
    if (!it->is_string()) throw FieldError{"field " + key + " is not text"};
    const std::string& text = it->get_ref<const std::string&>();
    if (text.size() > maxBytes) throw FieldError{"field " + key + " is too long"};
    return text;
}

std::int64_t requireInt(const nlohmann::json& data, const std::string& key, std::int64_t min,
                        std::int64_t max) {
    auto it = data.find(key);
    if (it == data.end()) throw FieldError{"missing field " + key};
    std::optional<std::int64_t> value;
    if (it->is_string()) {
        value = parseDecimal(it->get_ref<const std::string&>());
    } else if (it->is_number_integer()) {
        value = it->get<std::int64_t>();
    }
    if (!value) throw FieldError{"field " + key + " is not an integer"};
    if (*value < min || *value > max) throw FieldError{"field " + key + " is out of range"};
    return *value;
}

}  // namespace wordsky::server
