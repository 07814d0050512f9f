#pragma once

#include <string>
#include <string_view>

namespace wordsky::net {

/// The web address of the host a session address points at: "ws://host:port/..." gives
/// "http://host:port", "wss://..." gives "https://..."; "" for anything else.
std::string webBaseOf(std::string_view sessionUrl);

/// The other way: the WebSocket session address of the host "http://host:port" (or
/// "https://", trailing slashes allowed) for Engine.IO `revision`; "" for anything else,
/// a path or a query included.
std::string sessionUrlOf(std::string_view webBase, int revision);

/// `text` with every byte but the unreserved ones (letters, digits, "-", "_", ".", "~")
/// percent-encoded, so that it stays one query value or one path segment.
std::string percentEncode(std::string_view text);

}  // namespace wordsky::net
