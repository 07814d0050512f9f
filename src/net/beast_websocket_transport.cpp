/*
 * Runs one client connection at a time, with the opening steps on the caller's thread and
 * everything after them on a receive thread. connect() ends the previous connection, drives the
 * new io_context itself until the opening is done, then hands that io_context to the new thread.
 * The mutex covers the connection pointer and the handlers, while the open flag is atomic and
 * shared with the session.
 */
#include "net/beast_websocket_transport.h"

#include <boost/asio/io_context.hpp>
#include <thread>

#include "net/beast_stream_session.h"
#include "net/websocket_url.h"

namespace wordsky::net {

struct BeastWebSocketTransport::Connection {
    boost::asio::io_context ioc;
    std::shared_ptr<detail::StreamSessionBase> stream;
    std::thread thread;

    ~Connection() {
        join();
        stream.reset();  // before the io_context it was made on
    }

    void join() {
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }
};

BeastWebSocketTransport::BeastWebSocketTransport(BeastTransportOptions options)
    : options_(std::move(options)), state_(std::make_shared<detail::StreamState>()) {}

BeastWebSocketTransport::~BeastWebSocketTransport() {
    std::unique_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex_);
        state_->open = false;
        // Taken out under the lock but joined after it: a handler on the receive thread may be
        // waiting for this mutex in send() or close(), and joining with it held would deadlock.
        connection = std::move(connection_);
    }
    if (!connection) return;
    connection->stream->close();
    connection->join();
}

void BeastWebSocketTransport::setHandlers(TransportHandlers handlers) {
    std::lock_guard lock(mutex_);
    handlers_ = std::move(handlers);
}

bool BeastWebSocketTransport::isOpen() const {
    return state_->open.load();
}

bool BeastWebSocketTransport::connect(const std::string& url) {
    std::unique_ptr<Connection> previous;
    TransportHandlers handlers;
    {
        std::lock_guard lock(mutex_);
        state_->open = false;
        previous = std::move(connection_);
        handlers = handlers_;
    }
    if (previous) {
        previous->stream->close();
        previous.reset();
    }

    const auto parsed = parseWebSocketUrl(url);
    if (!parsed) {
        detail::raiseError(handlers, "address is not a ws:// or wss:// URL");
        return false;
    }
    auto connection = std::make_unique<Connection>();
    connection->stream =
        detail::makeStreamSession(parsed->secure, connection->ioc, options_, handlers, state_);
    std::string error;
    connection->stream->startOpen(*parsed, options_.connectTimeout,
                                  [&error](const std::string& reason) { error = reason; });
    // The connection steps are the io_context's only work: run() returns once they are done.
    connection->ioc.run();
    // A run() that ran out of work leaves the io_context stopped; without restart() the receive
    // thread's run() would return at once.
    connection->ioc.restart();
    if (!error.empty()) {
        detail::raiseError(handlers, error);
        return false;
    }
    std::lock_guard lock(mutex_);
    // Set before the thread starts, so that a send() made from onOpen, which waits for this lock,
    // then finds both the flag and the connection.
    state_->open = true;
    connection_ = std::move(connection);
    Connection* c = connection_.get();
    c->thread = std::thread([c] {
        c->stream->beginReading();
        c->ioc.run();
    });
    return true;
}

bool BeastWebSocketTransport::send(std::string_view text) {
    if (detail::refuseOversized(text)) return false;
    std::lock_guard lock(mutex_);
    if (!connection_ || !state_->open) return false;
    connection_->stream->post(std::string(text));
    return true;
}

void BeastWebSocketTransport::close() {
    std::lock_guard lock(mutex_);
    state_->open = false;
    // The connection object and its thread stay until the next connect() or the destructor, so a
    // handler can call this without joining its own thread.
    if (connection_) connection_->stream->close();
}

}  // namespace wordsky::net
