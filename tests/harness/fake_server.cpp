/*
 * Plays the server end of a Socket.IO session over an in-memory link. Each client frame enters
 * handleFrame, which stores the raw text, decodes it and hands messages to handleMessage, where
 * events are recorded and scripted replies are run. One mutex guards the records, counters and
 * replies, and a condition variable wakes the wait functions. The lock is not recursive, so it is
 * released before a packet is sent or a reply is called, as either may lead back into this object.
 */
#include "fake_server.h"

#include <algorithm>

#include "net/socket_io_event.h"

namespace wordsky::harness {

using nlohmann::json;

FakeServer::FakeServer() {
    auto link = net::makeInMemoryLink();
    client_ = std::move(link.client);
    server_ = std::move(link.server);
    net::TransportHandlers handlers;
    handlers.onOpen = [this] { handleOpen(); };
    handlers.onMessage = [this](const std::string& text) { handleFrame(text); };
    server_->setHandlers(std::move(handlers));
}

FakeServer::~FakeServer() {
    // The server end is shared and may outlive this object, so the callbacks that hold a pointer
    // to it are removed here.
    server_->setHandlers({});
}

std::unique_ptr<net::WebSocketTransport> FakeServer::takeClientTransport() {
    // Moving the pointer out leaves client_ null, and that is what a second call returns.
    return std::move(client_);
}

void FakeServer::handleOpen() {
    std::string sid;
    {
        std::lock_guard lock(mutex_);
        // Every connection gets a new id, "fake-sid-1", then "fake-sid-2", so a reconnect can be
        // told from the session before it.
        sid_ = "fake-sid-" + std::to_string(++sessions_);
        sid = sid_;
        changed_.notify_all();
    }
    // Engine.IO gives these times in milliseconds, so the client is told of a ping every 25
    // seconds and 20 seconds to answer. No timer here keeps to that: a server ping goes out only
    // through sendPing().
    sendPacket(net::makeOpenPacket(json{{"sid", sid},
                                        {"upgrades", json::array()},
                                        {"pingInterval", 25000},
                                        {"pingTimeout", 20000}}));
}

void FakeServer::handleFrame(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        // Stored before decoding, so a frame that is rejected below is still kept.
        frames_.push_back(text);
    }
    const auto packet = net::decode(text);
    if (!packet) return;
    switch (packet->enginePacketType) {
        case net::EnginePacketType::Ping: {
            bool answer = false;
            {
                std::lock_guard lock(mutex_);
                ++pings_;
                // The flag is copied under the lock and used after it. A ping is counted even when
                // no pong is sent.
                answer = answerPings_;
            }
            if (answer) sendPacket(net::makePongPacket());
            return;
        }
        case net::EnginePacketType::Pong: {
            std::lock_guard lock(mutex_);
            // Pings, pongs and disconnects change without a notify, because no wait function looks
            // at them. A new wait on one of these counters would need one.
            ++pongs_;
            return;
        }
        case net::EnginePacketType::Close:
            server_->close({1000, "client sent close packet"});
            return;
        case net::EnginePacketType::Message:
            handleMessage(*packet);
            return;
        case net::EnginePacketType::Open:
            return;
    }
}

void FakeServer::handleMessage(const net::Packet& packet) {
    switch (packet.socketPacketType) {
        case net::SocketPacketType::Connect:
            // sid() takes the mutex itself, so it must not be called with the lock held.
            sendPacket(net::makeConnectPacket(json{{"sid", sid()}}));
            return;
        case net::SocketPacketType::Disconnect: {
            std::lock_guard lock(mutex_);
            ++disconnects_;
            return;
        }
        case net::SocketPacketType::Event:
            break;
        default:
            return;
    }
    const auto event = net::eventOf(packet);
    if (!event) return;
    // The marker returns before the recording step, so it neither shows up among the emitted
    // events nor sets off a reply.
    if (event->name == kDeliveredMarker) {
        std::lock_guard lock(mutex_);
        ++markers_;
        changed_.notify_all();
        return;
    }
    EmittedEvent emitted{event->name, event->data, packet.id};
    std::vector<Reply> replies;
    {
        std::lock_guard lock(mutex_);
        // The event is recorded and waiters are woken before its replies run, so a test that
        // returns from waitForEmitted cannot assume that a reply has already been sent.
        emitted_.push_back(emitted);
        const auto [first, last] = replies_.equal_range(emitted.name);
        // The replies are copied so that they can run without the lock. One of them may then
        // register another reply without disturbing this loop; the new one applies from the next
        // event.
        for (auto it = first; it != last; ++it) replies.push_back(it->second);
        changed_.notify_all();
    }
    for (const auto& reply : replies) reply(*this, emitted);
}

bool FakeServer::sendPacket(const net::Packet& packet) {
    return server_->send(net::encode(packet));
}

std::vector<EmittedEvent> FakeServer::emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
}

std::vector<std::string> FakeServer::emittedNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& event : emitted_) names.push_back(event.name);
    return names;
}

std::optional<EmittedEvent> FakeServer::lastEmitted(std::string_view name) const {
    std::lock_guard lock(mutex_);
    // Searching from the back finds the newest match first.
    const auto it = std::find_if(emitted_.rbegin(), emitted_.rend(),
                                 [name](const EmittedEvent& event) { return event.name == name; });
    if (it == emitted_.rend()) return std::nullopt;
    return *it;
}

int FakeServer::countEmitted(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(emitted_.begin(), emitted_.end(),
                      [name](const EmittedEvent& event) { return event.name == name; }));
}

void FakeServer::clearEmitted() {
    std::lock_guard lock(mutex_);
    // Only the event list is emptied; raw frames and counters go on. Later counts and waits by
    // name start from zero again.
    emitted_.clear();
}

std::vector<std::string> FakeServer::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

int FakeServer::pingsReceived() const {
    std::lock_guard lock(mutex_);
    return pings_;
}

int FakeServer::pongsReceived() const {
    std::lock_guard lock(mutex_);
    return pongs_;
}

int FakeServer::disconnectsReceived() const {
    std::lock_guard lock(mutex_);
    return disconnects_;
}

bool FakeServer::push(std::string_view name, const std::optional<json>& data) {
    return sendPacket(net::makeEvent(name, data));
}

bool FakeServer::pushAck(int id, const json& answers) {
    return sendPacket(net::makeAckPacket(id, answers));
}

bool FakeServer::sendFrame(std::string_view text) {
    return server_->send(text);
}

bool FakeServer::sendPing() {
    return sendPacket(net::makePingPacket());
}

bool FakeServer::sendClosePacket() {
    return sendPacket(net::makeClosePacket());
}

void FakeServer::onEvent(std::string name, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.emplace(std::move(name), std::move(reply));
}

void FakeServer::setAnswerPings(bool answer) {
    std::lock_guard lock(mutex_);
    answerPings_ = answer;
}

void FakeServer::dropConnection() {
    // Connects are refused before the link is cut, so a client that reconnects as soon as it
    // notices the loss cannot slip in between.
    server_->setAccepting(false);
    server_->drop();
}

void FakeServer::restoreConnection() {
    server_->setAccepting(true);
}

void FakeServer::closeConnection() {
    server_->close({1000, "closed by the server"});
}

bool FakeServer::isClientConnected() const {
    return server_->isOpen();
}

int FakeServer::connectionCount() const {
    return server_->connectionCount();
}

std::string FakeServer::sid() const {
    std::lock_guard lock(mutex_);
    return sid_;
}

std::string FakeServer::lastUrl() const {
    return server_->lastUrl();
}

bool FakeServer::waitForEmitted(std::string_view name, int count,
                                std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so events that arrived earlier count and the call
    // returns at once. After a timeout the result is whether the condition holds by then.
    return changed_.wait_for(lock, timeout, [&] {
        return std::count_if(emitted_.begin(), emitted_.end(), [name](const EmittedEvent& event) {
                   return event.name == name;
               }) >= count;
    });
}

int FakeServer::markersReceived() const {
    std::lock_guard lock(mutex_);
    return markers_;
}

bool FakeServer::waitForMarkers(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Markers are counted from the start and never reset, so to wait for one more, a test must ask
    // for the count it read before sending plus one.
    return changed_.wait_for(lock, timeout, [&] { return markers_ >= count; });
}

bool FakeServer::waitForConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // This can return before the open packet has been sent, since handleOpen counts the connection
    // first.
    return changed_.wait_for(lock, timeout, [&] { return sessions_ >= count; });
}

}  // namespace wordsky::harness
