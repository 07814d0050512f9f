#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wordsky::net {

/// `bytes` in standard Base64 (RFC 4648, "+" and "/", with "=" padding).
std::string encodeBase64(std::string_view bytes);
/// Decodes standard Base64 (RFC 4648, "+" and "/", "=" padding optional). White space is not
/// allowed. nullopt on any other character or a bad length.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace wordsky::net
