#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "net/lazy_json.h"

namespace wordsky::net {

/// Largest text frame, in bytes, that the codec decodes and the transports carry.
inline constexpr std::size_t kMaxFrameBytes = 1024 * 1024;

/// Deepest nesting of arrays and objects that a received JSON text may have. `[]` is depth 1.
inline constexpr int kMaxJsonDepth = 64;

/// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
/// U+10FFFF).
bool isValidUtf8(std::string_view text);

/// Nesting depth of arrays and objects in a JSON text, counted outside string literals.
/// Stops counting (and returns the depth reached) as soon as `limit` is exceeded, so a hostile
/// text costs at most one pass.
int jsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

/// Parses a JSON text from outside the process. Rejects texts over kMaxFrameBytes, invalid
/// UTF-8, nesting deeper than kMaxJsonDepth (checked before the parser runs, so deep input cannot
/// exhaust the stack) and malformed JSON. On rejection returns nullopt and, when `error` is given,
/// stores a short reason there. Never throws and never logs.
std::optional<nlohmann::json> parseJsonBounded(std::string_view text, std::string* error = nullptr);

/// parseJsonBounded() with the same verdicts and the same value, but the tree is built only
/// when the value is first read (see LazyJson).
std::optional<LazyJson> parseJsonBoundedLazily(std::string_view text, std::string* error = nullptr);

/// Serialises a JSON value compactly, keeping non-ASCII text as UTF-8. Invalid UTF-8 inside
/// strings is replaced by U+FFFD instead of throwing; use for display and value texts only.
std::string dumpLenient(const nlohmann::json& value);

}  // namespace wordsky::net
