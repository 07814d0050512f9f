#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "server/game_server.h"
#include "server/http/http_routes.h"
#include "server/log.h"
#include "server/settings.h"

namespace wordsky::server {

class WsConnection;
class HttpConnection;
class SocketServer;

/// The place of one admitted TCP connection in the connection limits. It moves with the
/// connection (from the HTTP side to the session after an upgrade) and gives the place back
/// when the connection is gone.
class ConnectionSlot {
  public:
    ConnectionSlot() = default;
    ConnectionSlot(SocketServer& server, std::string address);
    ConnectionSlot(ConnectionSlot&& other) noexcept;
    ConnectionSlot& operator=(ConnectionSlot&& other) noexcept;
    ~ConnectionSlot();

  private:
    void release();

    SocketServer* server_ = nullptr;
    std::string address_;
};

/// The listening side: one TCP port that serves the plain web endpoints and, on
/// "/socket.io/?EIO=3|4&transport=websocket", the Socket.IO session over a WebSocket.
/// It admits at most `max_connections` TCP connections, `max_connections_per_address` from one
/// address (the others are closed at once), and when the process runs out of descriptors it
/// pauses accepting for a growing while instead of retrying at once.
/// Everything runs on the thread that runs `io`.
class SocketServer {
  public:
    SocketServer(boost::asio::io_context& io, GameServer& game, HttpRoutes& routes,
                 const ServerSettings& settings);
    ~SocketServer();

    /// Binds to the settings' address and port and starts accepting. Throws
    /// boost::system::system_error when the address cannot be bound.
    void start();

    /// The bound port (the OS's choice when the settings say 0); 0 before start().
    std::uint16_t port() const { return port_; }

    /// Stops accepting and closes every connection: sessions get an Engine.IO close packet and
    /// a WebSocket close. Returns at once; the closes finish on the event thread.
    void stop();

    /// Closes and releases the listening socket and its timer (before the event loop is torn
    /// down).
    void closeAcceptor();

    // Connection bookkeeping, used by the connections themselves.
    void addConnection(const std::shared_ptr<WsConnection>& connection);
    void removeConnection(WsConnection* connection);
    void addHttp(const std::shared_ptr<HttpConnection>& connection);
    void removeHttp(HttpConnection* connection);
    GameServer& game() { return game_; }
    HttpRoutes& routes() { return routes_; }
    const ServerSettings& settings() const { return settings_; }
    bool stopping() const { return stopping_; }
    /// Refusals that are not one session's (connections, web requests, handshakes).
    RepeatedLines& refusals() { return refusals_; }
    /// True when no connection is left.
    bool idle() const { return sockets_.empty() && https_.empty(); }

  private:
    friend class ConnectionSlot;

    void accept();
    void onAcceptError(const boost::system::error_code& ec);
    void admit(boost::asio::ip::tcp::socket socket);
    void releaseSlot(const std::string& address);

    boost::asio::io_context& io_;
    GameServer& game_;
    HttpRoutes& routes_;
    const ServerSettings& settings_;
    std::optional<boost::asio::ip::tcp::acceptor> acceptor_;
    std::optional<boost::asio::steady_timer> acceptRetry_;  ///< while out of descriptors
    std::chrono::milliseconds acceptBackoff_{0};            ///< 0 while accepting normally
    std::chrono::steady_clock::time_point pausedAt_;
    std::size_t pausedRetries_ = 0;
    std::size_t admitted_ = 0;  ///< open TCP connections
    std::map<std::string, std::size_t> admittedFrom_;
    RepeatedLines refusals_;
    std::uint16_t port_ = 0;
    bool stopping_ = false;
    std::map<WsConnection*, std::weak_ptr<WsConnection>> sockets_;
    std::map<HttpConnection*, std::weak_ptr<HttpConnection>> https_;
};

}  // namespace wordsky::server
