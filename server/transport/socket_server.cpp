#include "server/transport/socket_server.h"

#include <boost/asio/ip/address.hpp>

#include "server/log.h"
#include "server/transport/connections.h"

namespace wordsky::server {

SocketServer::SocketServer(boost::asio::io_context& io, GameServer& game, HttpRoutes& routes,
                           const ServerSettings& settings)
    : io_(io), game_(game), routes_(routes), settings_(settings), acceptor_(std::in_place, io) {}

SocketServer::~SocketServer() = default;

void SocketServer::start() {
    using boost::asio::ip::tcp;
    tcp::endpoint endpoint(boost::asio::ip::make_address(settings_.bindAddress), settings_.port);
    acceptor_->open(endpoint.protocol());
    acceptor_->set_option(tcp::acceptor::reuse_address(true));
    acceptor_->bind(endpoint);
    acceptor_->listen(boost::asio::socket_base::max_listen_connections);
    port_ = acceptor_->local_endpoint().port();
    logLine(spdlog::level::info, "listening",
            {{"address", settings_.bindAddress}, {"port", std::to_string(port_)}});
    accept();
}

void SocketServer::accept() {
    if (!acceptor_) return;
    acceptor_->async_accept(
        [this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (ec) {
                if (stopping_ || ec == boost::asio::error::operation_aborted) return;
                logLine(spdlog::level::warn, "accept_failed", {{"error", ec.message()}});
                return accept();
            }
            if (stopping_) return;
            socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
            auto connection = std::make_shared<HttpConnection>(*this, std::move(socket));
            addHttp(connection);
            connection->start();
            accept();
        });
}

void SocketServer::stop() {
    if (stopping_) return;
    stopping_ = true;
    boost::system::error_code ec;
    if (acceptor_) acceptor_->close(ec);
    // Copy first: each shutdown removes its own entry.
    auto sockets = sockets_;
    for (auto& [raw, weak] : sockets) {
        if (auto connection = weak.lock()) connection->shutdown();
    }
    auto https = https_;
    for (auto& [raw, weak] : https) {
        if (auto connection = weak.lock()) connection->shutdown();
    }
    logLine(spdlog::level::info, "stopping", {{"sessions", std::to_string(sockets.size())}});
}

void SocketServer::closeAcceptor() {
    acceptor_.reset();
}

void SocketServer::addConnection(const std::shared_ptr<WsConnection>& connection) {
    sockets_[connection.get()] = connection;
}

void SocketServer::removeConnection(WsConnection* connection) {
    sockets_.erase(connection);
}

void SocketServer::addHttp(const std::shared_ptr<HttpConnection>& connection) {
    https_[connection.get()] = connection;
}

void SocketServer::removeHttp(HttpConnection* connection) {
    https_.erase(connection);
}

}  // namespace wordsky::server
