/*
 * Drives a connection as a chain of asynchronous steps: connect, WebSocket handshake, then a read
 * loop whose frames are either answered here or handed to the subclass. Outgoing text takes a
 * second path, a queue shared by protocol replies and the subclass's events. The flags finished_
 * and failed_ end both paths, and the one set first decides whether onFailed() is called. No lock
 * guards this state, so calls into a client must not overlap its handlers; ClientThreads gives
 * each event loop a single thread. Work has to be started on those loops before run(), which
 * returns once they are idle.
 */
#include "bench/support/socket_io_client.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>

#include "net/packet.h"
#include "net/socket_io_event.h"

namespace wordsky::bench {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::asio::ip::tcp;

SocketIoClient::SocketIoClient(boost::asio::io_context& io, std::uint16_t port)
    : io_(io), ws_(io), port_(port) {}

void SocketIoClient::start() {
    // Each handler holds a copy, which keeps the client alive while an operation is pending. The
    // client must already be owned by a shared_ptr, or this throws std::bad_weak_ptr.
    auto self = shared_from_this();
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_),
        [self](beast::error_code ec) {
            if (ec) return self->fail();
            // Small frames at once, as a game client sends them: without this, Nagle's wait for
            // the previous frame's acknowledgement adds up to 40 ms to an answer.
            beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true), ec);
            self->ws_.async_handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket",
                                      [self](beast::error_code e) {
                                          if (e) return self->fail();
                                          self->read();
                                      });
        });
}

void SocketIoClient::read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
        // The close begun by finish() also ends the pending read with an error; that one is
        // expected and just stops the loop.
        if (ec) return self->finished_ ? void() : self->fail();
        std::string text = beast::buffers_to_string(self->buffer_.data());
        // A read appends to the buffer, so without this the next text would begin with the present
        // frame.
        self->buffer_.consume(self->buffer_.size());
        self->onFrame(text);
        if (!self->finished_ && !self->failed_) self->read();
    });
}

void SocketIoClient::onFrame(const std::string& text) {
    std::string error;
    auto packet = net::decode(text, error);
    if (!packet) return;
    using net::EnginePacketType;
    using net::SocketPacketType;
    switch (packet->enginePacketType) {
        // Joining takes a round trip: the server's Open is answered with a connect packet, and
        // only the server's own Connect leads to onConnected().
        case EnginePacketType::Open:
            return send(net::encode(net::makeConnectPacket()));
        case EnginePacketType::Ping:
            return send(net::encode(net::makePongPacket()));
        case EnginePacketType::Close:
            return fail();
        case EnginePacketType::Message:
            break;
        default:
            return;
    }
    if (packet->socketPacketType == SocketPacketType::Connect) return onConnected();
    auto event = net::eventOf(*packet);
    if (!event) return;
    // An event without data arrives as an empty object, so subclasses need not handle its absence.
    onEvent(event->name, event->data.value_or(nlohmann::json::object()));
}

void SocketIoClient::emit(const std::string& name, const nlohmann::json& data) {
    send(net::encode(net::makeEvent(name, data)));
}

void SocketIoClient::emit(const net::SocketIOEvent& event) {
    send(net::encode(net::makeEvent(event.name, event.data.value_or(nlohmann::json::object()))));
}

void SocketIoClient::logInAsNewGuest(const std::string& deviceId) {
    core::events::LoginFields fields;
    fields.deviceId = deviceId;
    fields.applicationVersion = "1.0.0";
    fields.nativeLanguage = 0;
    fields.targetLanguage = 1;
    fields.place = core::events::LoginPlace{"None", "None", "None"};
    emit(core::events::login(fields));
}

void SocketIoClient::nameNewPlayer(const std::string& nickname) {
    emit(core::events::newUserPopup(nickname, 1));
    emit(core::events::changeTargetLanguage(1));
}

void SocketIoClient::send(std::string text) {
    if (finished_ || failed_) return;
    outbox_.push_back(std::move(text));
    // The stream allows one write at a time. A size of 1 means nothing was in flight; of three
    // texts sent in a row, the first starts writing and the other two wait for its handler.
    if (outbox_.size() == 1) writeNext();
}

void SocketIoClient::writeNext() {
    auto self = shared_from_this();
    ws_.text(true);
    // The buffer only points into the queued string, so the front entry stays until the write
    // completes. Appending to a deque does not move it.
    ws_.async_write(boost::asio::buffer(outbox_.front()),
                    [self](beast::error_code ec, std::size_t) {
                        if (ec) return self->fail();
                        self->outbox_.pop_front();
                        if (!self->outbox_.empty()) self->writeNext();
                    });
}

void SocketIoClient::finish() {
    if (finished_ || failed_) return;
    // Set before the close starts, so that the errors it causes in pending operations are not
    // reported as a failure.
    finished_ = true;
    ws_.async_close(websocket::close_code::normal,
                    [self = shared_from_this()](beast::error_code) {});
}

void SocketIoClient::fail() {
    if (finished_ || failed_) return;
    // Closing the socket makes pending operations fail and call back here; the flag, set first,
    // keeps onFailed() to one call.
    failed_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    onFailed();
}

ClientThreads::ClientThreads(std::size_t threads, int firstCore) : firstCore_(firstCore) {
    // At least one loop, even for 0 threads, because io() takes its index modulo their number.
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
        ios_.push_back(std::make_unique<boost::asio::io_context>(1));
}

void ClientThreads::run() {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ios_.size(); ++i) {
        threads.emplace_back([this, i] {
            // Any core but the server's: on a shared machine a thread held to one busy core
            // would add its wait to every latency.
            pinThisThread(firstCore_, static_cast<int>(std::thread::hardware_concurrency()) - 1);
            ios_[i]->run();
        });
    }
    for (auto& t : threads) t.join();
    // A loop that ran out of work stays stopped, and a later run() would return at once without
    // this.
    for (auto& io : ios_) io->restart();
}

void pinThisThread(int first, int last) {
    const int cpus = static_cast<int>(std::thread::hardware_concurrency());
    // With no CPU at or beyond `first` the thread keeps its affinity. Otherwise the range is cut
    // to the machine: 2 to 7 on four CPUs gives 2 and 3.
    if (cpus <= first) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = first; cpu <= std::min(last, cpus - 1); ++cpu) CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace wordsky::bench
