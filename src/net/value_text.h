#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace wordsky::net {

/// The value text of a received field: the JSON text of `value` (a string with its surrounding
/// quotes) with every backslash and every double quote removed. So "abc" reads abc, 12 reads 12,
/// true reads true, and a string holding an escaped quote, "abc\"def", reads abcdef. Text arrives
/// intact only when the server sends it without escape sequences; that is the contract features
/// are written against.
std::string veriTemizle(const nlohmann::json& value);

/// The value text of field `key` of `object`; nullopt when `object` is not an object or has no
/// such field.
std::optional<std::string> fieldText(const nlohmann::json& object, std::string_view key);

/// fieldText() of an event's optional data object.
std::optional<std::string> fieldText(const std::optional<nlohmann::json>& object,
                                     std::string_view key);

/// A decimal integer in the 32-bit range: an optional sign and digits, white space allowed
/// around them; nullopt for anything else (empty, a fraction, letters, out of range).
std::optional<std::int32_t> parseInt32(std::string_view text);

/// "true" or "false" in any letter case, white space allowed around; nullopt otherwise.
std::optional<bool> parseBool(std::string_view text);

/// Field `key` read raw: its JSON text, uncleaned, as parseInt32 reads it. So the number 12
/// reads 12, while the string "12" (whose text keeps its quotes), 12.5 or a missing field read
/// nothing: a sender that must send a number is held to it.
std::optional<std::int32_t> rawInt32(const std::optional<nlohmann::json>& object,
                                     std::string_view key);

/// Field `key` read cleaned (fieldText) and then as parseInt32: the number 12 and the string
/// "12" both read 12.
std::optional<std::int32_t> cleanedInt32(const std::optional<nlohmann::json>& object,
                                         std::string_view key);

/// Field `key` read cleaned and then as parseBool: true, "TRUE" and " false " are flags.
std::optional<bool> cleanedBool(const std::optional<nlohmann::json>& object, std::string_view key);

}  // namespace wordsky::net
