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

/// A value text that is a whole decimal number in the 32-bit range ("7", "-3"); nullopt for
/// anything else ("7.5", "", "12abc", "99999999999").
std::optional<std::int32_t> int32Of(std::string_view text);

}  // namespace wordsky::net
