#pragma once

#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "net/beast_websocket_transport.h"
#include "net/websocket_transport.h"

namespace wordsky::net {

namespace detail {
struct StreamState;
class StreamSessionBase;
}  // namespace detail

/// The Boost.Beast WebSocket client (BeastWebSocketTransport's checks, TLS and limits) on an
/// io_context that many connections share, so that one or two threads carry thousands of
/// sessions where BeastWebSocketTransport spends a thread on each.
///
/// Threads: every notification arrives on a thread running `loop`. open() never blocks and may
/// be called from any thread, the loop's included; connect() blocks and must not be called on a
/// thread running the loop. Destroy the transport on the loop's thread, or once the loop has
/// stopped: from then on no notification reaches its handlers, and the connection closes.
class SharedLoopWebSocketTransport final : public WebSocketTransport {
  public:
    explicit SharedLoopWebSocketTransport(boost::asio::io_context& loop,
                                          BeastTransportOptions options = {});
    ~SharedLoopWebSocketTransport() override;

    SharedLoopWebSocketTransport(const SharedLoopWebSocketTransport&) = delete;
    SharedLoopWebSocketTransport& operator=(const SharedLoopWebSocketTransport&) = delete;

    void setHandlers(TransportHandlers handlers) override;
    /// Starts a connection to `url` and returns at once: onOpen follows on the loop when it is
    /// open, onError alone when it failed (an address that is not ws:// or wss:// included).
    /// Called while a connection is open or opening, it closes that one first, without its
    /// notifications.
    void open(const std::string& url);
    /// open(), then waits for its outcome. Not on a thread running the loop (that returns false
    /// with onError at once).
    bool connect(const std::string& url) override;
    bool send(std::string_view text) override;
    void close() override;
    bool isOpen() const override;

  private:
    /// The outcome of one connection: "" when open, else the reason; `replaced` when the
    /// transport has gone or moved on to another connection, so that nobody is told.
    using OpenDone = std::function<void(const std::string& error, bool replaced)>;
    /// Starts the connection; calls `done` on the loop with its outcome.
    void begin(const std::string& url, OpenDone done);

    boost::asio::io_context& loop_;
    BeastTransportOptions options_;
    TransportHandlers handlers_;
    mutable std::mutex mutex_;  ///< guards stream_ and state_
    std::shared_ptr<detail::StreamSessionBase> stream_;
    std::shared_ptr<detail::StreamState> state_;
};

}  // namespace wordsky::net
