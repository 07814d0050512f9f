#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wordsky::net {

/// The parts of a ws:// or wss:// address that a connection needs.
struct WebSocketUrl {
    bool secure = false;
    /// Host name or IP address, IPv6 addresses without their brackets.
    std::string host;
    std::uint16_t port = 0;
    /// Path and query as sent in the upgrade request, "/" at least.
    std::string target = "/";

    friend bool operator==(const WebSocketUrl&, const WebSocketUrl&) = default;
};

/// Reads "ws://host[:port][/path][?query]" or the same with "wss://" (scheme case-insensitive,
/// ports default to 80 and 443, IPv6 hosts in brackets). The path and query are kept exactly as
/// given. Returns nullopt for anything else: other schemes, an empty host, a port outside
/// 1..65535, user information, a fragment, spaces or control characters.
std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url);

}  // namespace wordsky::net
