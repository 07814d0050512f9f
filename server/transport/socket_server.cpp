/*
 * Accepts TCP connections on one port, holds them to a total and a per-address limit, and hands
 * each admitted one to an HttpConnection. One accept is pending at a time: its handler admits the
 * socket and arms the next accept, or on an error retries at once or after a timer. Admission
 * raises the counts, and a ConnectionSlot that travels with the connection lowers them when
 * destroyed. The slot holds a plain pointer to the server, so the server must outlive its slots.
 * Live connections are tracked through weak pointers, which stop() uses to shut them down.
 */
#include "server/transport/socket_server.h"

#include <boost/asio/ip/address.hpp>

#include "server/log.h"
#include "server/transport/connections.h"

namespace wordsky::server {

namespace {

constexpr std::chrono::milliseconds kFirstAcceptBackoff{50};
// Failed retries wait 50, 100, 200, 400, 800 and then 1000 ms each.
constexpr std::chrono::milliseconds kLongestAcceptBackoff{1000};

/// The process or the system is out of descriptors or socket memory: retrying at once only
/// spins, while time lets connections close.
bool outOfResources(const boost::system::error_code& ec) {
    using boost::system::errc::errc_t;
    return ec == errc_t::too_many_files_open || ec == errc_t::too_many_files_open_in_system ||
           ec == errc_t::no_buffer_space || ec == errc_t::not_enough_memory;
}

}  // namespace

// Raises no count itself: the caller must have counted the address already, since the slot only
// gives places back.
ConnectionSlot::ConnectionSlot(SocketServer& server, std::string address)
    : server_(&server), address_(std::move(address)) {}

// The source is left with a null server, so its destructor returns nothing and the place is given
// back once.
ConnectionSlot::ConnectionSlot(ConnectionSlot&& other) noexcept
    : server_(std::exchange(other.server_, nullptr)), address_(std::move(other.address_)) {}

ConnectionSlot& ConnectionSlot::operator=(ConnectionSlot&& other) noexcept {
    if (this != &other) {
        // The place already held goes back first, while address_ still names the address it was
        // counted under.
        release();
        server_ = std::exchange(other.server_, nullptr);
        address_ = std::move(other.address_);
    }
    return *this;
}

ConnectionSlot::~ConnectionSlot() {
    release();
}

void ConnectionSlot::release() {
    if (server_) server_->releaseSlot(address_);
    server_ = nullptr;
}

SocketServer::SocketServer(boost::asio::io_context& io, GameServer& game, HttpRoutes& routes,
                           const ServerSettings& settings)
    : io_(io),
      game_(game),
      routes_(routes),
      settings_(settings),
      acceptor_(std::in_place, io),
      acceptRetry_(std::in_place, io) {}

SocketServer::~SocketServer() = default;

void SocketServer::start() {
    using boost::asio::ip::tcp;
    // make_address throws on text that is not an IP address; host names are not resolved.
    tcp::endpoint endpoint(boost::asio::ip::make_address(settings_.bindAddress), settings_.port);
    acceptor_->open(endpoint.protocol());
    acceptor_->set_option(tcp::acceptor::reuse_address(true));
    acceptor_->bind(endpoint);
    acceptor_->listen(boost::asio::socket_base::max_listen_connections);
    // Asked of the socket, because port 0 in the settings lets the system choose.
    port_ = acceptor_->local_endpoint().port();
    logLine(spdlog::level::info, "listening",
            {{"address", settings_.bindAddress}, {"port", std::to_string(port_)}});
    accept();
}

void SocketServer::accept() {
    // After closeAcceptor() there is nothing left to accept on.
    if (!acceptor_) return;
    acceptor_->async_accept([this](boost::system::error_code ec,
                                   boost::asio::ip::tcp::socket socket) {
        if (ec) return onAcceptError(ec);
        // The accepted socket is destroyed on return, which closes it.
        if (stopping_) return;
        // A non-zero backoff marks a pause, and the first successful accept ends it.
        if (acceptBackoff_.count() > 0) {
            auto paused = std::chrono::steady_clock::now() - pausedAt_;
            logLine(spdlog::level::info, "accept_resumed",
                    {{"paused_ms",
                      std::to_string(
                          std::chrono::duration_cast<std::chrono::milliseconds>(paused).count())},
                     {"retries", std::to_string(pausedRetries_)}});
            acceptBackoff_ = std::chrono::milliseconds(0);
        }
        admit(std::move(socket));
        accept();
    });
}

void SocketServer::onAcceptError(const boost::system::error_code& ec) {
    // Closing the acceptor completes the pending accept with operation_aborted, which must not arm
    // another.
    if (stopping_ || ec == boost::asio::error::operation_aborted) return;
    if (!outOfResources(ec)) {
        refusals_.log(spdlog::level::warn, "accept_failed", {{"error", ec.message()}});
        return accept();
    }
    // One line for the whole stretch; the connections wait in the listen queue meanwhile.
    if (acceptBackoff_.count() == 0) {
        logLine(spdlog::level::warn, "accept_paused",
                {{"error", ec.message()}, {"connections", std::to_string(admitted_)}});
        pausedAt_ = std::chrono::steady_clock::now();
        pausedRetries_ = 0;
        acceptBackoff_ = kFirstAcceptBackoff;
    } else {
        acceptBackoff_ = std::min(acceptBackoff_ * 2, kLongestAcceptBackoff);
        ++pausedRetries_;
    }
    acceptRetry_->expires_after(acceptBackoff_);
    acceptRetry_->async_wait([this](boost::system::error_code e) {
        // cancel() cannot recall a handler already queued without an error, so stopping_ is tested
        // as well.
        if (!e && !stopping_) accept();
    });
}

void SocketServer::admit(boost::asio::ip::tcp::socket socket) {
    boost::system::error_code ec;
    auto endpoint = socket.remote_endpoint(ec);
    if (ec) return;  // the client has already gone
    std::string address = endpoint.address().to_string();
    auto from = admittedFrom_.find(address);
    const char* refusal = nullptr;
    // The counts do not yet include this socket: with a limit of 10, the tenth is admitted and the
    // eleventh refused.
    if (admitted_ >= settings_.maxConnections) {
        refusal = "too many connections";
    } else if (from != admittedFrom_.end() && from->second >= settings_.maxConnectionsPerAddress) {
        refusal = "too many connections from the address";
    }
    if (refusal) {
        refusals_.log(spdlog::level::warn, "connection_refused",
                      {{"remote", address}, {"reason", refusal}});
        socket.close(ec);
        return;
    }
    // Counted before the slot exists, so that the slot's release always has a matching increment.
    ++admitted_;
    ++admittedFrom_[address];
    // Sends small messages without Nagle's delay; a failure here does not stop the connection.
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    auto connection =
        std::make_shared<HttpConnection>(*this, std::move(socket), ConnectionSlot(*this, address));
    // Registered before it starts, so that stop() can reach it from its first operation on.
    addHttp(connection);
    connection->start();
}

void SocketServer::releaseSlot(const std::string& address) {
    --admitted_;
    auto from = admittedFrom_.find(address);
    // Dropping an address at zero keeps the map to addresses with open connections.
    if (from != admittedFrom_.end() && --from->second == 0) admittedFrom_.erase(from);
}

void SocketServer::stop() {
    if (stopping_) return;
    // Set before anything is closed, so that handlers running later see it and do not accept
    // again.
    stopping_ = true;
    boost::system::error_code ec;
    if (acceptor_) acceptor_->close(ec);
    if (acceptRetry_) acceptRetry_->cancel();
    // Copy first: each shutdown removes its own entry.
    auto sockets = sockets_;
    for (auto& [raw, weak] : sockets) {
        if (auto connection = weak.lock()) connection->shutdown();
    }
    auto https = https_;
    for (auto& [raw, weak] : https) {
        if (auto connection = weak.lock()) connection->shutdown();
    }
    // Counts the sessions in the copy taken before the shutdowns; plain HTTP connections are not
    // included.
    logLine(spdlog::level::info, "stopping", {{"sessions", std::to_string(sockets.size())}});
}

void SocketServer::closeAcceptor() {
    acceptor_.reset();
    acceptRetry_.reset();
}

void SocketServer::addConnection(const std::shared_ptr<WsConnection>& connection) {
    // The weak pointer leaves ownership with the connection's own operations; the raw key lets an
    // entry be erased without a shared pointer.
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
