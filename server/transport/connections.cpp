/*
 * Serves each accepted TCP socket first as HTTP and, when a valid session upgrade arrives, as a
 * WebSocket that carries game events. An HttpConnection loops from reading a request to sending
 * its answer; upgrade() moves its stream and slot into a WsConnection and ends the loop. There,
 * frames run from onRead through the rate check and the decoder to the game, and answers go
 * through one outbox that is written a message at a time. Both classes live only as long as a
 * pending handler or another owner holds them, so a connection ends by starting no further
 * operation. In WsConnection, open_ and closing_ decide what may still be sent, and closeSession()
 * detaches the game.
 */
#include "server/transport/connections.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <random>

#include "net/socket_io_event.h"
#include "server/http/http_routes.h"
#include "server/log.h"
#include "server/transport/socket_server.h"

namespace wordsky::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using net::EnginePacketType;
using net::SocketPacketType;

namespace {

// Armed afresh for each request and again for each answer, so it limits one step of the exchange
// and not the whole connection.
constexpr auto kHttpIdleTimeout = std::chrono::seconds(30);

// Draws 20 characters from an alphabet of 64, which is 6 bits each and 120 bits in all. Since 64
// divides the generator's range evenly, the remainder favours no character.
std::string newSid() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    static std::random_device device;
    std::string sid;
    for (int i = 0; i < 20; ++i) sid += kAlphabet[device() % 64];
    return sid;
}

/// The Engine.IO revision asked for by a session request, or 0 when it is not one.
int sessionRevision(const std::string& target) {
    // Without a '?', q is npos and substr(0, q) is the whole target. The path must match exactly,
    // final slash included. For example, "/socket.io/?EIO=4&transport=websocket" gives 4, the same
    // with transport=polling gives 0, and a query that names no transport is judged by EIO alone.
    std::size_t q = target.find('?');
    if (target.substr(0, q) != "/socket.io/") return 0;
    std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    auto transport = queryValue(query, "transport");
    if (transport && *transport != "websocket") return 0;
    auto eio = queryValue(query, "EIO");
    if (eio == "3") return 3;
    if (eio == "4") return 4;
    return 0;
}

// Fractions of a millisecond are cut off, not rounded: 2.5 becomes 2500 ms and 0.0015 becomes 1
// ms.
std::chrono::milliseconds millis(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0));
}

// Keeps the fraction, so 250 ms gives 0.25; the token bucket needs this to credit the short gaps
// between frames.
double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// HttpConnection

HttpConnection::HttpConnection(SocketServer& server, boost::asio::ip::tcp::socket socket,
                               ConnectionSlot slot)
    : server_(server), slot_(std::move(slot)), stream_(std::move(socket)) {
    // The peer may already be gone, in which case the lookup fails without throwing, the address
    // stays empty and the connection does not count as loopback.
    boost::system::error_code ec;
    auto endpoint = stream_.socket().remote_endpoint(ec);
    if (!ec) {
        remoteAddress_ = endpoint.address().to_string();
        remoteLoopback_ = endpoint.address().is_loopback();
    }
}

// Runs once the last handler holding this object has been released; the server is told by raw
// pointer, which must not be used after this.
HttpConnection::~HttpConnection() {
    server_.removeHttp(this);
}

// Kept apart from the constructor because readRequest() calls shared_from_this(), which needs a
// shared_ptr that already owns the object.
void HttpConnection::start() {
    readRequest();
}

// done_ is also set when the stream has been moved into a WsConnection, so this must not touch the
// stream then. Closing makes the pending operation end with an error, and its handler then lets go
// of the connection.
void HttpConnection::shutdown() {
    if (done_) return;
    boost::system::error_code ec;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    stream_.close();
}

// A parser handles one message, so each request gets a new one, while buffer_ stays because it may
// already hold the start of the next request. The deadline set here covers the header and the body
// together, as onHeader() does not renew it.
void HttpConnection::readRequest() {
    parser_.emplace();
    parser_->body_limit(server_.settings().maxUploadBytes);
    stream_.expires_after(kHttpIdleTimeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
}

void HttpConnection::onHeader(beast::error_code ec) {
    // The parser refuses a declared length above the cap while it reads the header.
    if (ec == http::error::body_limit) return tooLarge("declared body too large");
    if (ec) return finish();
    // Decided before any body is read, since an upgrade leaves the HTTP loop and takes the stream
    // with it.
    if (websocket::is_upgrade(parser_->get())) return upgrade();
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code e, std::size_t) { self->onRequest(e); });
}

// Answers 413 and closes. The connection can't be reused, because the unread rest of the body
// would be parsed as the next request.
void HttpConnection::tooLarge(const char* reason) {
    const auto& header = parser_->get();
    server_.refusals().log(spdlog::level::warn, "http_refused",
                           {{"path", std::string(header.target().substr(0, 200))},
                            {"status", "413"},
                            {"reason", reason}});
    // Falls back to 11, Beast's number for HTTP/1.1, when the header holds version 0.
    HttpResponse response{http::status::payload_too_large,
                          header.version() ? header.version() : 11};
    response.set(http::field::content_type, "text/plain");
    response.body() = "body too large\n";
    response.prepare_payload();
    send(std::move(response), true);
}

void HttpConnection::onRequest(beast::error_code ec) {
    if (ec == http::error::body_limit) return tooLarge("body too large");
    if (ec) return finish();
    HttpRequest request = parser_->release();
    // Must be read before the request is moved into the handler below.
    const bool close = !request.keep_alive();
    // Nothing more is read from this connection until the answer is sent, which for a photo is
    // later, from a worker thread's result.
    server_.routes().handle(std::move(request), remoteAddress_, remoteLoopback_,
                            [self = shared_from_this(), close](HttpResponse response) {
                                self->send(std::move(response), close);
                            });
}

// Either refuses the request or hands the socket over for good. Once the stream has moved, this
// object only waits for its last owner to let go.
void HttpConnection::upgrade() {
    std::string target(parser_->get().target());
    int revision = sessionRevision(target);
    if (revision == 0 || server_.stopping()) {
        server_.refusals().log(spdlog::level::warn, "http_refused",
                               {{"path", target.substr(0, 200)},
                                {"status", "400"},
                                {"reason", "not a session address"}});
        HttpResponse response{http::status::bad_request, parser_->get().version()};
        response.set(http::field::content_type, "text/plain");
        response.body() = "unsupported session request\n";
        response.prepare_payload();
        return send(std::move(response), true);
    }
    // release() further down needs a complete message, and a body still to come would be mixed up
    // with WebSocket frames. The connection ends here without an answer.
    if (!parser_->is_done()) {
        server_.refusals().log(spdlog::level::warn, "http_refused",
                               {{"path", target.substr(0, 200)},
                                {"status", "400"},
                                {"reason", "upgrade request with a body"}});
        return finish();
    }
    // Set before the stream is moved, so that a later shutdown() leaves the moved stream alone.
    done_ = true;
    // The WebSocket layer runs its own timeouts, and the HTTP deadline left armed would cut the
    // session off.
    stream_.expires_never();
    auto connection = std::make_shared<WsConnection>(server_, std::move(stream_), revision,
                                                     remoteAddress_, std::move(slot_));
    // Registered before the handshake starts. A shutdown() that comes during the handshake sets
    // closing_, which onAccept() checks.
    server_.addConnection(connection);
    connection->start(parser_->release());
}

void HttpConnection::send(HttpResponse response, bool close) {
    response.keep_alive(!close);
    // The write refers to the message until it completes, so the handler shares ownership of it.
    auto shared = std::make_shared<HttpResponse>(std::move(response));
    stream_.expires_after(kHttpIdleTimeout);
    http::async_write(
        stream_, *shared,
        [self = shared_from_this(), shared, close](beast::error_code ec, std::size_t) {
            // There are three ways on: after an error or while the server stops, the connection
            // ends at once; when it is to close after a good answer, only the sending side is shut
            // and the input is drained; otherwise the next request is read.
            if (ec || close || self->server_.stopping()) {
                boost::system::error_code ignored;
                self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send,
                                                ignored);
                if (ec || self->server_.stopping()) return self->finish();
                // Read away what the client is still sending, so that closing does not reset the
                // connection before the client has read the answer.
                return self->discardRest();
            }
            self->readRequest();
        });
}

// Each read gets a fresh two seconds, so a client that keeps sending is bounded by the total
// instead: past 64 MiB, at up to 16 KiB a read, the connection ends. The usual end is the client
// closing its side, which arrives as an error.
void HttpConnection::discardRest() {
    constexpr std::size_t kMaxDiscard = 64 * 1024 * 1024;
    stream_.expires_after(std::chrono::seconds(2));
    stream_.async_read_some(boost::asio::buffer(sink_), [self = shared_from_this()](
                                                            beast::error_code ec, std::size_t n) {
        self->discarded_ += n;
        if (ec || self->discarded_ > kMaxDiscard || self->server_.stopping()) return self->finish();
        self->discardRest();
    });
}

// Closes nothing itself. Because the caller starts no new operation, the last shared_ptr goes with
// the current handler, and the destructor closes the socket.
void HttpConnection::finish() {
    done_ = true;
}

// ---------------------------------------------------------------------------------------------
// WsConnection

WsConnection::WsConnection(SocketServer& server, beast::tcp_stream stream, int revision,
                           std::string remoteAddress, ConnectionSlot slot)
    : server_(server),
      slot_(std::move(slot)),
      ws_(std::move(stream)),
      pingTimer_(ws_.get_executor()),
      closeTimer_(ws_.get_executor()),
      throttleTimer_(ws_.get_executor()),
      revision_(revision),
      remoteAddress_(std::move(remoteAddress)),
      tokens_(static_cast<double>(server.settings().messageBurst)),
      refilledAt_(Clock::now()) {}

WsConnection::~WsConnection() {
    // Counted as open until the last pending operation is done, so shutdown waits for the close.
    server_.removeConnection(this);
}

void WsConnection::start(HttpRequest request) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(http::field::server, "wordsky-server");
    }));
    // A larger message makes the read fail with message_too_big, which onRead() logs before it
    // ends the session.
    ws_.read_message_max(server_.settings().maxFrameBytes);
    // HttpConnection has already read the upgrade request off the socket, so it is passed in and
    // not read again.
    ws_.async_accept(request,
                     [self = shared_from_this()](beast::error_code ec) { self->onAccept(ec); });
}

void WsConnection::onAccept(beast::error_code ec) {
    // Stopped during the handshake: nothing was opened, so there is nothing to close politely.
    if (!ec && closing_) return beast::get_lowest_layer(ws_).close();
    if (ec) {
        server_.refusals().log(spdlog::level::warn, "session_refused",
                               {{"remote", remoteAddress_}, {"reason", ec.message()}});
        return closeSession();
    }
    // Must come before the first sendPacket(), because sendText() drops everything while open_ is
    // false.
    open_ = true;
    sid_ = newSid();
    // The game keeps this callback with no share in the connection; a strong pointer would keep a
    // closed connection alive for as long as the callback exists. Events for a connection that is
    // gone are dropped.
    std::weak_ptr<WsConnection> weak = weak_from_this();
    Session& session = server_.game().openSession(
        remoteAddress_, [weak](const std::string& name, const nlohmann::json& data) {
            if (auto self = weak.lock()) self->sendPacket(net::makeEvent(name, data));
        });
    sessionId_ = session.id();
    const ServerSettings& s = server_.settings();
    // The client is told the times in milliseconds, so a setting of 25 seconds is sent as 25000.
    // They come from the same settings as the server's own ping timers, which keeps both sides in
    // agreement.
    sendPacket(net::makeOpenPacket({{"sid", sid_},
                                    {"upgrades", nlohmann::json::array()},
                                    {"pingInterval", millis(s.pingIntervalSeconds).count()},
                                    {"pingTimeout", millis(s.pingTimeoutSeconds).count()},
                                    {"maxPayload", s.maxFrameBytes}}));
    // A revision 3 server joins the default namespace at once; revision 4 waits for a connect
    // packet but delivers events on the default namespace without one here.
    if (revision_ == 3) sendPacket(net::makeConnectPacket());
    // The revision decides who pings: a revision 3 client does, and the server only watches for
    // it, while a revision 4 client is pinged by the server. Both use pingTimer_.
    if (revision_ == 3) expectPing();
    if (revision_ == 4) schedulePing();
    read();
}

// At most one read may be pending, so this is called only after the accept or once the previous
// frame has been dealt with.
void WsConnection::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
        self->onRead(ec, bytes);
    });
}

void WsConnection::onRead(beast::error_code ec, std::size_t) {
    if (ec) {
        if (ec == websocket::error::message_too_big) {
            refusals_.log(spdlog::level::warn, "frame_refused",
                          {{"session", std::to_string(sessionId_)},
                           {"reason", "frame larger than the limit"}});
        }
        return closeSession();
    }
    // Charged before the frame is looked at, so binary and undecodable frames use up the rate as
    // well.
    takeToken();
    if (!ws_.got_text()) {
        refusals_.log(spdlog::level::warn, "frame_refused",
                      {{"session", std::to_string(sessionId_)}, {"reason", "binary frame"}});
        // The next read appends to buffer_, so a payload left here would become the front of the
        // next frame.
        buffer_.consume(buffer_.size());
        return readNext();
    }
    std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    handleFrame(text);
    // Handling the frame may have shut the connection down or abandoned it, and then no further
    // read may start.
    if (!closing_) readNext();
}

// Refills the bucket for the time since the last frame, capped at the burst, then takes one. With
// a rate of 10 and a burst of 20, a bucket at 3 after 0.5 s goes to 8 and then to 7. The result
// may drop below zero; that debt is what readNext() waits out.
void WsConnection::takeToken() {
    const ServerSettings& s = server_.settings();
    auto now = Clock::now();
    double burst = static_cast<double>(s.messageBurst);
    tokens_ = std::min(burst, tokens_ + s.messageRate * seconds(now - refilledAt_));
    refilledAt_ = now;
    // Half a burst saved up again: what came before was a burst, not a flood.
    if (throttledSince_ && tokens_ >= burst / 2) throttledSince_.reset();
    tokens_ -= 1;
}

// The flood clock starts at the first forced wait and runs on through short pauses, until
// takeToken() finds half the burst saved up. With a burst of 20 the bucket must get back to 10, so
// a client that hovers around empty is still dropped after messageFloodSeconds.
void WsConnection::readNext() {
    if (tokens_ >= 0) return read();
    const ServerSettings& s = server_.settings();
    auto now = Clock::now();
    if (!throttledSince_) {
        throttledSince_ = now;
    } else if (seconds(now - *throttledSince_) >= s.messageFloodSeconds) {
        return abandon("message flood");
    }
    // The frames beyond the rate wait in the socket, so a flood slows its own client (TCP pushes
    // back) and costs the event thread no more than the rate.
    throttleTimer_.expires_after(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(-tokens_ / s.messageRate)));
    throttleTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        // Cancelling can't recall a wait that has already expired, so closing_ is checked besides
        // the error.
        if (ec || self->closing_) return;
        self->read();
    });
}

// A frame that can't be decoded, or an open packet, is logged and skipped; the session goes on.
void WsConnection::handleFrame(const std::string& text) {
    std::string error;
    std::optional<net::Packet> packet = net::decode(text, error);
    if (!packet) {
        refusals_.log(spdlog::level::warn, "frame_refused",
                      {{"session", std::to_string(sessionId_)},
                       {"reason", "undecodable: " + error},
                       {"bytes", std::to_string(text.size())}});
        return;
    }
    switch (packet->enginePacketType) {
        case EnginePacketType::Ping:
            // Each ping from a revision 3 client restarts the deadline for the next one.
            if (revision_ == 3) expectPing();
            return sendPacket(net::makePongPacket());
        case EnginePacketType::Pong:
            // Only a pong that answers an outstanding ping restarts the cycle, so unasked pongs
            // can't keep pushing the next ping back.
            if (awaitingPong_) {
                awaitingPong_ = false;
                schedulePing();
            }
            return;
        case EnginePacketType::Close:
            return shutdown();
        case EnginePacketType::Message:
            return handleMessage(*packet);
        case EnginePacketType::Open:
            refusals_.log(
                spdlog::level::warn, "frame_refused",
                {{"session", std::to_string(sessionId_)}, {"reason", "open packet from a client"}});
            return;
    }
}

// Serves the default namespace only; packets for another one are logged and dropped without an
// answer.
void WsConnection::handleMessage(const net::Packet& packet) {
    const std::string session = std::to_string(sessionId_);
    if (packet.nsp != "/") {
        refusals_.log(spdlog::level::warn, "frame_refused",
                      {{"session", session}, {"reason", "namespace " + packet.nsp.substr(0, 64)}});
        return;
    }
    switch (packet.socketPacketType) {
        case SocketPacketType::Connect:
            // Revision 4 expects a session id in the answer to its connect packet; revision 3 gets
            // the plain packet it was already sent in onAccept().
            if (revision_ == 4)
                return sendPacket(net::makeConnectPacket(nlohmann::json{{"sid", sid_}}));
            return sendPacket(net::makeConnectPacket());
        case SocketPacketType::Disconnect:
            return shutdown();
        case SocketPacketType::Event: {
            auto event = net::eventOf(packet);
            if (!event) {
                refusals_.log(spdlog::level::warn, "frame_refused",
                              {{"session", session}, {"reason", "malformed event"}});
                return;
            }
            // The tree is built here, once, and handed on without a copy.
            const auto data = event->data.take();
            // An event without data reaches the game as an empty object, so handlers are given
            // JSON in either case.
            if (!data)
                return server_.game().dispatch(sessionId_, event->name, nlohmann::json::object());
            return server_.game().dispatch(sessionId_, event->name, *data);
        }
        default:
            refusals_.log(spdlog::level::warn, "frame_refused",
                          {{"session", session}, {"reason", "unexpected packet type"}});
            return;
    }
}

// A packet that can't be encoded is logged and lost, but the exception stops here and the session
// stays open.
void WsConnection::sendPacket(const net::Packet& packet) {
    try {
        sendText(net::encode(packet));
    } catch (const net::CodecError& e) {
        logLine(spdlog::level::err, "encode_failed",
                {{"session", std::to_string(sessionId_)}, {"error", e.what()}});
    }
}

void WsConnection::sendText(std::string text) {
    if (!open_ || closing_) return;
    // The limit applies only when something is already waiting, so one message larger than the
    // limit can still go out. With a limit of 1000 bytes, 200 more on top of 900 queued drops the
    // client, while 5000 into an empty outbox is accepted. The message being written counts until
    // its write completes.
    if (!outbox_.empty() && queuedBytes_ + text.size() > server_.settings().maxSendQueueBytes) {
        return abandon("client does not read");
    }
    queue(std::move(text));
}

void WsConnection::queue(std::string text) {
    queuedBytes_ += text.size();
    outbox_.push_back(std::move(text));
    // writing_ keeps it to one write at a time, as the WebSocket stream requires; a running write
    // picks up the new text when it completes.
    if (!writing_) writeNext();
}

void WsConnection::abandon(const char* reason) {
    // A close handshake would wait behind the answers the client does not read, so the socket
    // goes at once; its pending reads and writes end with an error and release the connection.
    logLine(spdlog::level::warn, "session_dropped",
            {{"session", std::to_string(sessionId_)}, {"reason", reason}});
    // With open_ false, writeNext() won't start a close handshake on the closed socket; with
    // closing_ true, sendText() drops whatever the running handler still sends.
    open_ = false;
    closing_ = true;
    pingTimer_.cancel();
    beast::get_lowest_layer(ws_).close();
    // The game may be inside a handler of this very session (its answer overflowed the queue),
    // so it forgets the session once that handler is done.
    boost::asio::post(ws_.get_executor(), [self = shared_from_this()] { self->closeSession(); });
}

// Writes the outbox in order, one message per call, and calls itself again from the completion
// handler. Once the outbox is empty during a shutdown it starts the close handshake, so queued
// answers and the close packet go first. Clearing open_ makes that happen only once.
void WsConnection::writeNext() {
    if (outbox_.empty()) {
        writing_ = false;
        if (closing_ && open_) {
            open_ = false;
            ws_.async_close(websocket::close_code::normal,
                            [self = shared_from_this()](beast::error_code) {});
        }
        return;
    }
    writing_ = true;
    ws_.text(true);
    // The buffer points into the front string, which therefore stays in the deque until the write
    // completes. Appending to a deque does not move its elements.
    ws_.async_write(boost::asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->queuedBytes_ -= self->outbox_.front().size();
                        self->outbox_.pop_front();
                        // The remaining messages can't be delivered after a failed write, so they
                        // are dropped along with their byte count.
                        if (ec) {
                            self->outbox_.clear();
                            self->queuedBytes_ = 0;
                            self->writing_ = false;
                            return self->closeSession();
                        }
                        self->writeNext();
                    });
}

// One timer serves both waits, and awaitingPong_ picks which. With an interval of 25 s and a
// timeout of 20 s, a ping goes out at 25 s; a pong at 26 s sets the next ping for 51 s, and no
// pong by 45 s drops the client. The generation marks the newest wait, so an older one that had
// already expired when the timer was set again is ignored.
void WsConnection::schedulePing() {
    if (closing_) return;
    unsigned generation = ++pingGeneration_;
    pingTimer_.expires_after(awaitingPong_ ? millis(server_.settings().pingTimeoutSeconds)
                                           : millis(server_.settings().pingIntervalSeconds));
    pingTimer_.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
        self->onPingTimer(ec, generation);
    });
}

void WsConnection::onPingTimer(beast::error_code ec, unsigned generation) {
    if (ec || generation != pingGeneration_ || closing_) return;
    if (awaitingPong_) {
        logLine(spdlog::level::info, "session_dropped",
                {{"session", std::to_string(sessionId_)}, {"reason", "no pong in time"}});
        return shutdown();
    }
    // Set before schedulePing(), which then waits for the timeout instead of the interval. If
    // sending the ping overflows the queue, the connection is abandoned and schedulePing() returns
    // at once.
    awaitingPong_ = true;
    sendPacket(net::makePingPacket());
    schedulePing();
}

// Restarts the deadline at the accept and at each ping. With an interval of 25 s and a timeout of
// 20 s, the client is dropped after 45 s of no pings, whatever other frames it sends.
void WsConnection::expectPing() {
    if (closing_) return;
    unsigned generation = ++pingGeneration_;
    const ServerSettings& s = server_.settings();
    pingTimer_.expires_after(millis(s.pingIntervalSeconds + s.pingTimeoutSeconds));
    pingTimer_.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
        if (ec || generation != self->pingGeneration_ || self->closing_) return;
        logLine(spdlog::level::info, "session_dropped",
                {{"session", std::to_string(self->sessionId_)}, {"reason", "no ping in time"}});
        self->shutdown();
    });
}

void WsConnection::shutdown() {
    if (closing_) return;
    // Set before the close packet is queued: from here sendText() adds nothing behind it, and
    // writeNext() knows to close once the outbox is empty. If the handshake is still running, no
    // packet is sent and onAccept() closes the socket.
    closing_ = true;
    // The close packet goes after what is queued, even past the queue's limit: it is one byte.
    if (open_) queue(net::encode(net::makeClosePacket()));
    closeSession();
    // A client that is gone never completes the close handshake; it gets as long to do so as it
    // gets to answer a ping. The timer does not keep the connection alive.
    closeTimer_.expires_after(millis(server_.settings().pingTimeoutSeconds));
    closeTimer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
        auto self = weak.lock();
        if (ec || !self) return;
        beast::get_lowest_layer(self->ws_).close();
    });
}

// Reached from read and write errors, a failed handshake, shutdown() and abandon(), often more
// than once for a connection. An id of 0 means no session is open, so the game is told once.
// closeTimer_ is left running because it has to end an unanswered close handshake.
void WsConnection::closeSession() {
    closing_ = true;
    pingTimer_.cancel();
    throttleTimer_.cancel();
    if (sessionId_ != 0) {
        server_.game().closeSession(sessionId_);
        sessionId_ = 0;
    }
}

}  // namespace wordsky::server
