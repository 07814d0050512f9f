/*
 * Runs a small WebSocket server that tests can connect to, count traffic on and break off on
 * demand. An accepted socket passes from accept() through handshake() into a read loop, where
 * handle() answers or counts decoded packets; outgoing text goes through send() and writeNext().
 * Public calls that act on the connection are posted to the server thread, while the counters are
 * read directly under a mutex. The constructor listens before the thread starts, and the
 * destructor needs that thread still running to carry out stop().
 */
#include "socket_io_loopback_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <future>

#include "net/packet.h"
#include "net/socket_io_event.h"

namespace wordsky::core::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

/// Everything runs on the io_context thread; the public methods post to it.
struct LoopbackSocketIOServer::Impl {
    // Handlers of pending operations hold a shared_ptr to this, so it can outlive its removal from
    // `current`.
    struct Connection {
        explicit Connection(tcp::socket socket) : ws(std::move(socket)) {}
        websocket::stream<tcp::socket> ws;
        beast::flat_buffer buffer;
        std::deque<std::string> outbox;
        bool writing = false;
        // Once set, send() discards further text and writeNext() starts no more writes; nothing
        // sets it back.
        bool ended = false;
    };

    asio::io_context ioc;
    // Keeps run() from returning while nothing is pending, as between stop() and start(), when no
    // accept is outstanding.
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    tcp::acceptor acceptor{ioc};
    std::uint16_t port = 0;
    std::shared_ptr<Connection> current;
    std::thread thread;

    // Guards the counters and `events`, which the server thread writes and test threads read. They
    // carry on across stop() and start(), so a reconnect raises `connections` from 1 to 2.
    mutable std::mutex mutex;
    int connections = 0;
    int pings = 0;
    int pongs = 0;
    std::vector<std::string> events;

    template <class Fn>
    void record(Fn&& fn) {
        std::lock_guard lock(mutex);
        fn();
    }

    void listen() {
        // On the first call the port is 0 and the OS picks a free one, say 40000; it is stored
        // below, so a later start() binds 40000 again.
        const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
        port = acceptor.local_endpoint().port();
        accept();
    }

    void accept() {
        acceptor.async_accept([self = this](beast::error_code ec, tcp::socket socket) {
            // Closing the acceptor in stop() completes the pending accept with an error, which
            // ends this chain; listen() begins a new one.
            if (ec) return;
            self->handshake(std::make_shared<Connection>(std::move(socket)));
            self->accept();
        });
    }

    void handshake(const std::shared_ptr<Connection>& c) {
        c->ws.async_accept([self = this, c](beast::error_code ec) {
            if (ec) return;
            // The newest client wins, but an earlier connection is dropped only after the new
            // handshake has succeeded.
            if (self->current) self->drop(self->current);
            self->current = c;
            int count = 0;
            self->record([&] { count = ++self->connections; });
            // Queued before the first read, so the open packet precedes any reply. The first
            // session gets the sid "loopback-1".
            self->send(
                c, net::encode(net::makeOpenPacket({{"sid", "loopback-" + std::to_string(count)},
                                                    {"upgrades", nlohmann::json::array()},
                                                    {"pingInterval", 25000},
                                                    {"pingTimeout", 20000}})));
            self->read(c);
        });
    }

    void read(const std::shared_ptr<Connection>& c) {
        c->ws.async_read(c->buffer, [self = this, c](beast::error_code ec, std::size_t) {
            if (ec) {
                c->ended = true;
                return;
            }
            const std::string text = beast::buffers_to_string(c->buffer.data());
            // async_read appends to the buffer, so without this the next message would begin with
            // the text of this one.
            c->buffer.consume(c->buffer.size());
            self->handle(c, text);
            self->read(c);
        });
    }

    void handle(const std::shared_ptr<Connection>& c, const std::string& text) {
        const auto packet = net::decode(text);
        if (!packet) return;
        switch (packet->enginePacketType) {
            case net::EnginePacketType::Ping:
                record([&] { ++pings; });
                send(c, net::encode(net::makePongPacket()));
                return;
            case net::EnginePacketType::Pong:
                record([&] { ++pongs; });
                return;
            case net::EnginePacketType::Message:
                if (const auto event = net::eventOf(*packet))
                    record([&] { events.push_back(event->name); });
                return;
            default:
                return;
        }
    }

    void send(const std::shared_ptr<Connection>& c, std::string text) {
        if (c->ended) return;
        c->outbox.push_back(std::move(text));
        // A WebSocket stream allows one async_write at a time. Of three quick sends the first
        // starts writing and the other two wait in the outbox for writeNext().
        if (!c->writing) writeNext(c);
    }

    void writeNext(const std::shared_ptr<Connection>& c) {
        if (c->outbox.empty() || c->ended) {
            c->writing = false;
            return;
        }
        c->writing = true;
        c->ws.text(true);
        c->ws.async_write(asio::buffer(c->outbox.front()),
                          [self = this, c](beast::error_code ec, std::size_t) {
                              // The write buffer points into the front string, so it is popped
                              // only when the write has finished; push_back on a deque leaves that
                              // string in place meanwhile.
                              c->outbox.pop_front();
                              if (ec) {
                                  c->ended = true;
                                  c->writing = false;
                                  return;
                              }
                              self->writeNext(c);
                          });
    }

    void drop(const std::shared_ptr<Connection>& c) {
        c->ended = true;
        beast::error_code ignored;
        beast::get_lowest_layer(c->ws).close(ignored);
        // `c` may refer to `current` itself, as it does from handshake() and stop(), so the reset
        // comes last: afterwards `c` can be null.
        if (current == c) current.reset();
    }
};

LoopbackSocketIOServer::LoopbackSocketIOServer() : impl_(std::make_unique<Impl>()) {
    impl_->listen();
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

LoopbackSocketIOServer::~LoopbackSocketIOServer() {
    stop();
    impl_->work.reset();
    impl_->ioc.stop();
    impl_->thread.join();
}

std::string LoopbackSocketIOServer::url() const {
    return "ws://127.0.0.1:" + std::to_string(impl_->port) +
           "/socket.io/?EIO=4&transport=websocket";
}

void LoopbackSocketIOServer::push(const std::string& name, const nlohmann::json& data) {
    // The text is encoded on the caller's thread, so `data` need not outlive the call. With no
    // current connection it is discarded, not kept for the next client.
    asio::post(impl_->ioc, [impl = impl_.get(), text = net::encode(net::makeEvent(name, data))] {
        if (impl->current) impl->send(impl->current, text);
    });
}

void LoopbackSocketIOServer::sendPing() {
    asio::post(impl_->ioc, [impl = impl_.get()] {
        if (impl->current) impl->send(impl->current, net::encode(net::makePingPacket()));
    });
}

void LoopbackSocketIOServer::closeConnection() {
    asio::post(impl_->ioc, [impl = impl_.get()] {
        if (!impl->current) return;
        auto c = impl->current;
        // Cleared before the close handshake finishes, so a push posted after this finds no
        // connection.
        impl->current.reset();
        c->ws.async_close(websocket::close_code::normal,
                          [c](beast::error_code) { c->ended = true; });
    });
}

void LoopbackSocketIOServer::stop() {
    std::promise<void> done;
    // `done` is captured by reference from this stack frame, which wait() keeps alive until the
    // handler has set it. Called on the server thread, this would block forever.
    asio::post(impl_->ioc, [impl = impl_.get(), &done] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        if (impl->current) impl->drop(impl->current);
        done.set_value();
    });
    done.get_future().wait();
}

void LoopbackSocketIOServer::start() {
    std::promise<void> done;
    asio::post(impl_->ioc, [impl = impl_.get(), &done] {
        // Needs the acceptor closed by an earlier stop(), since listen() opens it anew.
        impl->listen();
        done.set_value();
    });
    done.get_future().wait();
}

int LoopbackSocketIOServer::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

int LoopbackSocketIOServer::pingsReceived() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pings;
}

int LoopbackSocketIOServer::pongsReceived() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pongs;
}

std::vector<std::string> LoopbackSocketIOServer::events() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->events;
}

bool LoopbackSocketIOServer::waitFor(const std::function<bool()>& done,
                                     std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so even a zero timeout checks it once. It runs
    // on the calling thread without the mutex held, so it may call the locking getters.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace wordsky::core::test
