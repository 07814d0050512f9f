#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace wordsky::server {

/// Why a field could not be read; the dispatcher logs it with the event name.
struct FieldError {
    std::string message;
};

/// The text of field `key`: a JSON string as it stands. Throws FieldError when the field is
/// missing or not a string, or longer than `maxBytes`.
std::string requireText(const nlohmann::json& data, const std::string& key,
                        std::size_t maxBytes = 256);

/// The integer of field `key`, sent as decimal text (as the client does) or as a JSON integer,
/// within [min, max]. Throws FieldError otherwise.
std::int64_t requireInt(const nlohmann::json& data, const std::string& key, std::int64_t min,
                        std::int64_t max);

/// Parses a whole decimal integer (optional leading minus, digits only); nullopt otherwise.
std::optional<std::int64_t> parseDecimal(const std::string& text);

}  // namespace wordsky::server
