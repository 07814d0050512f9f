/*
 * Reads text and integers out of JSON event data, refusing a bad value instead of converting it.
 * requireWideInt looks the field up and integerOf chooses the reading by JSON type, passing
 * strings on to parseDecimal. These two report failure as nullopt, which requireWideInt turns into
 * a FieldError naming the field.
 */
#include "server/event_fields.h"

#include <charconv>

namespace wordsky::server {

std::optional<std::int64_t> parseDecimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars refuses a plus sign, white space and a value that does not fit.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first non-digit without an error, so "12a" yields 12 with ptr at the
    // "a"; comparing with end refuses it.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<std::int64_t> integerOf(const nlohmann::json& value) {
    if (value.is_string()) return parseDecimal(value.get_ref<const std::string&>());
    // Must come before the is_number_integer test, which is also true for unsigned values and
    // would let one above the signed maximum wrap.
    if (value.is_number_unsigned()) {
        auto wide = value.get<std::uint64_t>();
        if (wide > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(wide);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // Fractional numbers such as 3.0, booleans and null end here.
    return std::nullopt;
}

std::string requireText(const nlohmann::json& data, const std::string& key, std::size_t maxBytes) {
    auto it = data.find(key);
    if (it == data.end()) throw FieldError{"missing field " + key};
    if (!it->is_string()) throw FieldError{"field " + key + " is not text"};
    const std::string& text = it->get_ref<const std::string&>();
    if (text.size() > maxBytes) throw FieldError{"field " + key + " is too long"};
    return text;
}

std::int64_t requireWideInt(const nlohmann::json& data, const std::string& key, std::int64_t min,
                            std::int64_t max) {
    auto it = data.find(key);
    if (it == data.end()) throw FieldError{"missing field " + key};
    std::optional<std::int64_t> value = integerOf(*it);
    if (!value) throw FieldError{"field " + key + " is not an integer"};
    if (*value < min || *value > max) throw FieldError{"field " + key + " is out of range"};
    return *value;
}

}  // namespace wordsky::server
