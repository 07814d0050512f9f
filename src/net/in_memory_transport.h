#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/websocket_transport.h"

namespace wordsky::net {

namespace detail {
struct InMemoryLinkState;
}

/// The client end of an in-memory WebSocket link; a drop-in WebSocketTransport for tests.
///
/// Notifications are delivered by whichever thread is already delivering on the link, otherwise
/// by the calling thread before its call returns. So in a single-threaded test every send,
/// connect and close has been seen by the other end when the call returns, and notifications of
/// one end never run concurrently and keep their order (onOpen before any message).
class InMemoryClientTransport final : public WebSocketTransport {
  public:
    explicit InMemoryClientTransport(std::shared_ptr<detail::InMemoryLinkState> state);
    /// Closes an open connection. Do not destroy while another thread may still be delivering.
    ~InMemoryClientTransport() override;

    void setHandlers(TransportHandlers handlers) override;
    /// Opens the link when the server end accepts; the url must still be a valid ws:// or wss://
    /// address, as with the real transport. A refused or malformed connect raises onError.
    bool connect(const std::string& url) override;
    bool send(std::string_view text) override;
    void close() override;
    bool isOpen() const override;

  private:
    std::shared_ptr<detail::InMemoryLinkState> state_;
};

/// The server end of an in-memory WebSocket link. Its notifications: onOpen when a client
/// connects, onMessage per client frame, onClose when the connection ends from either side.
class InMemoryServerEnd {
  public:
    explicit InMemoryServerEnd(std::shared_ptr<detail::InMemoryLinkState> state);

    /// Replaces the server-side notifications.
    void setHandlers(TransportHandlers handlers);
    /// Sends one text frame to the client; false when not open or larger than kMaxFrameBytes.
    bool send(std::string_view text);
    /// Ends the connection with a close frame: both ends see onClose with `info`.
    void close(CloseInfo info = {});
    /// Ends the connection as a network loss would: the client sees onError, then onClose with
    /// code 1006.
    void drop();
    /// While false, client connects fail with onError (a server that is down). Starts true.
    void setAccepting(bool accepting);
    bool isOpen() const;
    /// Connections opened so far.
    int connectionCount() const;
    /// The address of the last connect attempt.
    std::string lastUrl() const;

  private:
    std::shared_ptr<detail::InMemoryLinkState> state_;
};

/// The two ends of a new link. The client end is given to the code under test; the server end
/// to the test or a fake server.
struct InMemoryLink {
    std::unique_ptr<InMemoryClientTransport> client;
    std::shared_ptr<InMemoryServerEnd> server;
};

/// Creates a link whose server accepts connections.
InMemoryLink makeInMemoryLink();

}  // namespace wordsky::net
