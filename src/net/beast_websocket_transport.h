#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "net/websocket_transport.h"

namespace wordsky::net {

namespace detail {
struct StreamState;
}

/// Settings of a BeastWebSocketTransport.
struct BeastTransportOptions {
    /// Longest time connect() may take, from name resolution to the end of the upgrade.
    std::chrono::milliseconds connectTimeout{10000};
    /// Longest wait for the peer's answer to a close.
    std::chrono::milliseconds closeTimeout{5000};
    /// PEM certificates trusted for wss:// in addition to the system trust store (a private test
    /// authority, for example). Empty in the product.
    std::string extraTrustedCaPem;
};

/// WebSocket client over Boost.Beast, for ws:// and wss://.
///
/// wss:// verifies the server's certificate chain against the system trust store (plus
/// BeastTransportOptions::extraTrustedCaPem), checks that the certificate names the host of the
/// address, sends the host name by SNI and accepts TLS 1.2 or later.
///
/// Threads: each open connection has its own receive thread, which delivers onOpen, onMessage,
/// onClose and the onError of a lost connection. The onError of a failed connect() is raised on
/// the thread that called connect(), before it returns. Received frames larger than
/// kMaxFrameBytes, and binary frames, are dropped with a log line; the connection stays open.
class BeastWebSocketTransport final : public WebSocketTransport {
  public:
    explicit BeastWebSocketTransport(BeastTransportOptions options = {});
    /// Closes any open connection and waits for its receive thread.
    ~BeastWebSocketTransport() override;

    BeastWebSocketTransport(const BeastWebSocketTransport&) = delete;
    BeastWebSocketTransport& operator=(const BeastWebSocketTransport&) = delete;

    void setHandlers(TransportHandlers handlers) override;
    bool connect(const std::string& url) override;
    bool send(std::string_view text) override;
    void close() override;
    bool isOpen() const override;

  private:
    /// One open connection: its io_context, stream and receive thread.
    struct Connection;

    BeastTransportOptions options_;
    TransportHandlers handlers_;
    std::mutex mutex_;  ///< guards connection_
    std::unique_ptr<Connection> connection_;
    std::shared_ptr<detail::StreamState> state_;
};

}  // namespace wordsky::net
