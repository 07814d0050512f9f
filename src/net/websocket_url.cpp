/*
 * Splits a WebSocket address into security flag, host, port and request target, refusing the whole
 * address when a part is malformed. parseWebSocketUrl() screens the characters, takes the scheme
 * with its default port, then cuts the text at the first "/" or "?". What stands before the cut
 * goes to parseAuthority(), which overwrites the default port only when one is given.
 */
#include "net/websocket_url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace wordsky::net {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// The target goes into the upgrade request, where a space or line break would split the request
// line. Comparing as unsigned lets bytes above 0x7F through; as negative chars they would count as
// control characters.
bool hasForbiddenCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F || c == '#';
    });
}

std::optional<std::uint16_t> parsePort(std::string_view text) {
    // Five digits at most keep the value under 100000, far from overflow. "00080" reads as 80,
    // while "000080" is refused for its length.
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "80a"; a sign fails as well, since from_chars
    // takes none for an unsigned value.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

/// Splits "host[:port]" or "[v6][:port]" into the url; false when malformed.
bool parseAuthority(std::string_view authority, WebSocketUrl& url) {
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    std::string_view port;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        // A closing bracket at index 1 means "[]", an empty host.
        if (close == std::string_view::npos || close == 1) return false;
        host = authority.substr(1, close - 1);
        const auto after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
            if (port.empty()) return false;
        }
    } else {
        // An IPv6 address without brackets fails because the split is at the first colon:
        // "fe80::1" gives the port ":1", which parsePort() refuses.
        const auto colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return false;
        }
    }
    if (host.empty() || host.find_first_of("[]") != std::string_view::npos) return false;
    url.host = std::string(host);
    // Leaves url.port alone, so the caller must have set the scheme's default before.
    if (port.empty()) return true;
    const auto number = parsePort(port);
    if (!number) return false;
    url.port = *number;
    return true;
}

}  // namespace

std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view text) {
    if (hasForbiddenCharacter(text)) return std::nullopt;
    WebSocketUrl url;
    if (startsWithNoCase(text, "wss://")) {
        url.secure = true;
        url.port = 443;
        text.remove_prefix(6);
    } else if (startsWithNoCase(text, "ws://")) {
        url.port = 80;
        text.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    // Cutting first confines the "@" and bracket checks to the authority; the path and query may
    // contain those characters.
    const auto targetStart = text.find_first_of("/?");
    if (!parseAuthority(text.substr(0, targetStart), url)) return std::nullopt;
    if (targetStart == std::string_view::npos) return url;
    const auto target = text.substr(targetStart);
    url.target = target.front() == '?' ? "/" + std::string(target) : std::string(target);
    return url;
}

}  // namespace wordsky::net
