#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "server/game_server.h"
#include "server/http/http_routes.h"
#include "server/settings.h"

namespace wordsky::server {

class WsConnection;
class HttpConnection;

/// The listening side: one TCP port that serves the plain web endpoints and, on
/// "/socket.io/?EIO=3|4&transport=websocket", the Socket.IO session over a WebSocket.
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

    /// Closes and releases the listening socket (before the event loop is torn down).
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
    /// True when no connection is left.
    bool idle() const { return sockets_.empty() && https_.empty(); }

  private:
    void accept();

    boost::asio::io_context& io_;
    GameServer& game_;
    HttpRoutes& routes_;
    const ServerSettings& settings_;
    std::optional<boost::asio::ip::tcp::acceptor> acceptor_;
    std::uint16_t port_ = 0;
    bool stopping_ = false;
    std::map<WsConnection*, std::weak_ptr<WsConnection>> sockets_;
    std::map<HttpConnection*, std::weak_ptr<HttpConnection>> https_;
};

}  // namespace wordsky::server
