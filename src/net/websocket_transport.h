#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wordsky::net {

/// How an open connection ended.
struct CloseInfo {
    /// WebSocket close code: 1000 for a normal close, 1006 when the connection was lost without a
    /// close frame.
    std::uint16_t code = 1000;
    std::string reason;
};

/// Notifications of a transport. Each may be empty. They arrive on the transport's receive thread
/// (see each implementation for the exact thread), never concurrently with each other for one
/// transport, and in this order per connection: onOpen, then onMessage any number of times, then
/// exactly one onClose. A failed connect() raises onError only. A connection that ends because of
/// an error raises onError and then onClose.
struct TransportHandlers {
    std::function<void()> onOpen;
    /// One complete text frame.
    std::function<void(const std::string& text)> onMessage;
    std::function<void(const CloseInfo& info)> onClose;
    /// A human-readable reason; never holds frame contents.
    std::function<void(const std::string& message)> onError;
};

/// A WebSocket client carrying text frames: the seam between the session client and the network.
///
/// Threading: connect() blocks its caller; send(), close() and isOpen() may be called from any
/// thread at any time, and sends are serialised so that frames never interleave. Do not call
/// connect() or destroy the transport from inside one of its own notifications.
class WebSocketTransport {
  public:
    virtual ~WebSocketTransport() = default;

    /// Replaces the notifications. Call before connect(); not while a connection is open.
    virtual void setHandlers(TransportHandlers handlers) = 0;

    /// Opens a connection to `url` (ws:// or wss://), blocking until it is open or has failed.
    /// Returns true when open (onOpen follows on the receive thread); on failure raises onError
    /// and returns false. May be called again after the previous connection closed; called while
    /// a connection is open, it closes that one first.
    virtual bool connect(const std::string& url) = 0;

    /// Queues one text frame. Returns false, sending nothing, when no connection is open or the
    /// text is larger than kMaxFrameBytes (that case writes one log line). True means queued, not
    /// delivered.
    virtual bool send(std::string_view text) = 0;

    /// Starts a normal close of the open connection, if any; returns at once. isOpen() turns false
    /// immediately and onClose follows when the close has completed.
    virtual void close() = 0;

    /// True from a successful connect() until the connection starts closing or is lost.
    virtual bool isOpen() const = 0;
};

}  // namespace wordsky::net
