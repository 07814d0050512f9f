#pragma once

#include <array>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "net/packet.h"
#include "server/http/http_routes.h"
#include "server/transport/socket_server.h"

namespace wordsky::server {

/// One TCP connection before (or instead of) a WebSocket: reads HTTP requests, answers the web
/// endpoints and hands a Socket.IO upgrade over to a WsConnection.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
  public:
    HttpConnection(SocketServer& server, boost::asio::ip::tcp::socket socket, ConnectionSlot slot);
    ~HttpConnection();
    void start();
    /// Ends the connection at once (server shutdown).
    void shutdown();

  private:
    void readRequest();
    void onHeader(boost::beast::error_code ec);
    void onRequest(boost::beast::error_code ec);
    void upgrade();
    void send(HttpResponse response, bool close);
    void finish();
    void discardRest();
    void tooLarge(const char* reason);

    SocketServer& server_;
    ConnectionSlot slot_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::string remoteAddress_;
    bool remoteLoopback_ = false;
    bool done_ = false;
    std::size_t discarded_ = 0;
    std::array<char, 16384> sink_{};
};

/// One Socket.IO session over a WebSocket (Engine.IO revision 3 or 4). It sends the open
/// packet, answers client pings, pings a revision 4 client itself and drops it when it stops
/// answering, drops a revision 3 client that stops pinging, and hands each event to the game.
class WsConnection : public std::enable_shared_from_this<WsConnection> {
  public:
    WsConnection(SocketServer& server, boost::beast::tcp_stream stream, int revision,
                 std::string remoteAddress, ConnectionSlot slot);
    ~WsConnection();
    /// Completes the upgrade for `request` and starts the session.
    void start(HttpRequest request);
    /// Sends an Engine.IO close packet and closes the WebSocket.
    void shutdown();

  private:
    void onAccept(boost::beast::error_code ec);
    void read();
    void onRead(boost::beast::error_code ec, std::size_t bytes);
    /// Each received frame takes one from the bucket of `message_rate` and `message_burst`.
    void takeToken();
    /// Reads the next frame at once, or once the bucket holds one again; drops the client that
    /// kept it empty for `message_flood_seconds`.
    void readNext();
    void handleFrame(const std::string& text);
    void handleMessage(const net::Packet& packet);
    void sendPacket(const net::Packet& packet);
    void sendText(std::string text);
    /// Appends to the outbox without the limit check (the close packet).
    void queue(std::string text);
    /// Drops a connection whose client does not read: one log line, the socket closed at once.
    void abandon(const char* reason);
    void writeNext();
    void schedulePing();
    /// Revision 3: the client pings; drops it when no ping comes for ping interval + timeout.
    void expectPing();
    void onPingTimer(boost::beast::error_code ec, unsigned generation);
    void closeSession();

    SocketServer& server_;
    ConnectionSlot slot_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    boost::asio::steady_timer pingTimer_;
    boost::asio::steady_timer closeTimer_;     ///< ends a close handshake the client never answers
    boost::asio::steady_timer throttleTimer_;  ///< holds the next read while over the rate
    int revision_;
    std::string remoteAddress_;
    std::string sid_;
    std::uint64_t sessionId_ = 0;
    std::deque<std::string> outbox_;
    std::size_t queuedBytes_ = 0;  ///< bytes in outbox_
    bool writing_ = false;
    bool awaitingPong_ = false;
    unsigned pingGeneration_ = 0;
    bool open_ = false;
    bool closing_ = false;

    using Clock = std::chrono::steady_clock;
    double tokens_;  ///< frames the client may send now; below 0 while it waits
    Clock::time_point refilledAt_;
    std::optional<Clock::time_point> throttledSince_;  ///< start of the stretch of waiting
    RepeatedLines refusals_;                           ///< this connection's refused frames
};

}  // namespace wordsky::server
