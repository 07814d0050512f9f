// One WebSocket connection over Boost.Beast on an io_context it does not own: the part shared by
// the transport with a thread per connection and the one whose connections share a loop.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/beast_websocket_transport.h"
#include "net/websocket_transport.h"
#include "net/websocket_url.h"

namespace wordsky::net::detail {

/// The connection's life, seen from outside, where the transport's threads read it.
struct StreamState {
    std::atomic<bool> open{false};
    /// Its owner has gone: no notification may reach it.
    std::atomic<bool> detached{false};
};

/// One connection, plain or TLS. Everything but post()
/// and close() runs on the io_context's thread. Each pending operation holds the session, so it
/// stays alive until its last one has finished, whoever dropped it.
class StreamSessionBase : public std::enable_shared_from_this<StreamSessionBase> {
  public:
    /// Called once on the io_context's thread: empty on success, else the reason.
    using OpenDone = std::function<void(const std::string& error)>;

    virtual ~StreamSessionBase() = default;
    /// Resolves, connects, runs TLS and the upgrade within `timeout`, then calls `done`.
    virtual void startOpen(const WebSocketUrl& url, std::chrono::milliseconds timeout,
                           OpenDone done) = 0;
    /// Raises onOpen, then reads until the connection ends.
    virtual void beginReading() = 0;
    /// Queues one text frame (any thread).
    virtual void post(std::string text) = 0;
    /// Closes after the queued frames have gone out (any thread).
    virtual void close() = 0;
    /// Forgets the notifications: nothing reaches the owner any more. On the io_context's thread,
    /// or once it has stopped.
    virtual void detach() = 0;
};

/// Logs a connection's failure and tells the owner through onError.
void raiseError(const TransportHandlers& handlers, const std::string& message);
/// True, with a log line, for a frame too large to send (over 1 MiB).
bool refuseOversized(std::string_view text);

/// Makes the session for `secure` (wss://) or plain ws:// on `ioc`.
std::shared_ptr<StreamSessionBase> makeStreamSession(bool secure, boost::asio::io_context& ioc,
                                                     const BeastTransportOptions& options,
                                                     TransportHandlers handlers,
                                                     std::shared_ptr<StreamState> state);

}  // namespace wordsky::net::detail
