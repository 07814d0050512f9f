#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace wordsky::server {

/// Why a field could not be read; the dispatcher logs it with the event name.
struct FieldError {
    std::string message;
};

/// A `maxBytes` for texts that the handler answers whatever their length (a refusal without an
/// answer would leave the client waiting); the frame limit bounds them.
constexpr std::size_t kAnyTextLength = std::numeric_limits<std::size_t>::max();

/// The text of field `key`: a JSON string as it stands. Throws FieldError when the field is
/// missing or not a string, or longer than `maxBytes`.
std::string requireText(const nlohmann::json& data, const std::string& key,
                        std::size_t maxBytes = 256);

/// The one reading of an integer that comes from outside: a JSON integer, or decimal text
/// (optional leading minus, ASCII digits only) as the client sends it. nullopt for anything
/// else and for a value outside the 64-bit signed range, which a plain conversion would wrap
/// (2^64 − 2 would read as −2).
std::optional<std::int64_t> integerOf(const nlohmann::json& value);

/// Parses a whole decimal integer (optional leading minus, digits only) in the 64-bit signed
/// range; nullopt otherwise.
std::optional<std::int64_t> parseDecimal(const std::string& text);

/// The integer of field `key` (read by integerOf) within [min, max], checked while it is still
/// 64 bits wide. Throws FieldError when the field is missing, not an integer or out of range.
std::int64_t requireWideInt(const nlohmann::json& data, const std::string& key, std::int64_t min,
                            std::int64_t max);

/// requireWideInt, narrowed to the type of the bounds once the range check has passed.
template <std::signed_integral T>
T requireInt(const nlohmann::json& data, const std::string& key, T min, T max) {
    static_assert(sizeof(T) <= sizeof(std::int64_t));
    return static_cast<T>(requireWideInt(data, key, min, max));
}

}  // namespace wordsky::server
