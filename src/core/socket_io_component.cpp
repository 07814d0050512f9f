/*
 * Runs the game's session with its server over a WebSocket. One worker thread keeps the connection
 * up and another sends heartbeats. Transport callbacks queue events and acknowledgements under a
 * lock, and update() delivers them on the main thread, so handlers may touch the world.
 * SocketIOStart() has to run first: until then packets are dropped and update() delivers nothing.
 * Handler lists are replaced rather than edited, which lets a dispatch go on while handlers
 * change. At the end the workers are joined before the transport is released.
 */
#include "core/socket_io_component.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "core/game_events.h"
#include "core/scene_names.h"
#include "core/scene_switch.h"
#include "core/socket_io_backoff.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/world.h"
#include "net/beast_websocket_transport.h"
#include "net/server_frame.h"
#include "net/value_text.h"
#include "net/websocket_url.h"

namespace wordsky::core {
namespace {

using Clock = std::chrono::steady_clock;
// The longest single sleep while waiting for a heartbeat answer, so a dropped connection is
// noticed within about this time.
constexpr std::chrono::milliseconds kHeartbeatCheck{200};

// The whole text must be one number that fits an int: "12" gives 12, while "12a", " 12", "+12" and
// an empty text give nothing.
std::optional<int> parseInteger(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    int value = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

float nonNegative(Properties& p, const std::string& key, float fallback) {
    const float value = p.number(key, fallback);
    // Zero passes; a negative value rejects the template by exception.
    if (value < 0) throw TemplateError("\"" + key + "\" must not be negative");
    return value;
}

}  // namespace

SocketIOComponent::SocketIOComponent() = default;

SocketIOComponent::~SocketIOComponent() {
    // Both workers use ws_, so they must be joined before it goes.
    stopThreads();
    ws_.reset();
}

void SocketIOComponent::configure(Properties& p, const std::vector<TemplateElement>&) {
    settings_.url = p.string("url", settings_.url);
    settings_.getServerIPOnRemoteConfig =
        p.boolean("getServerIPOnRemoteConfig", settings_.getServerIPOnRemoteConfig);
    settings_.debugMode = p.boolean("debugMode", settings_.debugMode);
    // The value is read as a float and loses its fraction: 1500.7 becomes 1500.
    settings_.reconnectDelay = static_cast<int>(
        nonNegative(p, "reconnectDelay", static_cast<float>(settings_.reconnectDelay)));
    settings_.ackExpirationTime = nonNegative(p, "ackExpirationTime", settings_.ackExpirationTime);
    settings_.pingInterval = nonNegative(p, "pingInterval", settings_.pingInterval);
    settings_.pingTimeout = nonNegative(p, "pingTimeout", settings_.pingTimeout);
}

void SocketIOComponent::setTransport(std::unique_ptr<net::WebSocketTransport> transport) {
    // The workers use ws_ without a lock, so it must not change once they may be running.
    if (socketIsReady_) {
        log().error("session: the WebSocket client cannot be replaced after the session started");
        return;
    }
    ws_ = std::move(transport);
}

// --- Start and the worker threads ---

void SocketIOComponent::SocketIOStart() {
    // A second start would assign over running threads, which ends the program.
    if (socketIsReady_) return;
    if (!net::parseWebSocketUrl(settings_.url)) {
        log().error("session: \"{}\" is not a ws:// or wss:// address; the session does not start",
                    settings_.url);
        return;
    }
    if (!ws_) ws_ = std::make_unique<net::BeastWebSocketTransport>();
    net::TransportHandlers handlers;
    handlers.onOpen = [this] { onSocketOpen(); };
    handlers.onMessage = [this](const std::string& text) { onSocketMessage(text); };
    handlers.onClose = [this](const net::CloseInfo&) { onSocketClose(); };
    handlers.onError = [this](const std::string&) { onSocketError(); };
    // Set before Connect(), because the thread started there can trigger these callbacks at once.
    ws_->setHandlers(std::move(handlers));
    wsConnected_ = false;
    socketIsReady_ = true;
    // A session started while the application is already in the background must not connect.
    if (hasWorld()) isPaused_ = world().applicationPaused();
    log().info("session: starting with {}", settings_.url);
    Connect();
}

void SocketIOComponent::Connect() {
    // This flag tells the workers to keep running and must be true before they start. Whether the
    // socket is open is tracked separately in wsConnected_.
    connected_ = true;
    // Each worker gets its own copy, so neither reads settings_ while running. Fractions are
    // dropped here: a pingTimeout of 2.5 becomes 2 s.
    const ThreadTimings timings{
        settings_.url,
        std::chrono::milliseconds(settings_.reconnectDelay),
        std::chrono::milliseconds(static_cast<long long>(settings_.pingInterval)),
        std::chrono::seconds(static_cast<long long>(settings_.pingTimeout)),
    };
    socketThread_ = std::thread([this, timings] { reconnectLoop(timings); });
    pingThread_ = std::thread([this, timings] { heartbeatLoop(timings); });
}

void SocketIOComponent::stopThreads() {
    // The flag goes first, then the wake-up, then the joins; otherwise a join could last as long
    // as a worker's current sleep.
    connected_ = false;
    wakeWorkers();
    if (socketThread_.joinable()) socketThread_.join();
    if (pingThread_.joinable()) pingThread_.join();
}

// Callers change their flag before this. Briefly taking the lock means a worker that has just
// tested its condition is really asleep before the notification, so the wake-up is not lost.
void SocketIOComponent::wakeWorkers() {
    { std::lock_guard lock(wakeLock_); }
    wake_.notify_all();
}

void SocketIOComponent::pause(std::chrono::milliseconds duration,
                              const std::function<bool()>& done) {
    std::unique_lock lock(wakeLock_);
    // Ends early on a stop or when done() holds. Other wake-ups, such as a heartbeat answer meant
    // for the other worker, let the wait continue.
    wake_.wait_for(lock, duration, [&] { return !connected_ || (done && done()); });
}

void SocketIOComponent::reconnectLoop(ThreadTimings timings) {
    ReconnectBackoff backoff;
    while (connected_) {
        // Nothing to connect while the socket is open, the application is in the background or it
        // is quitting; the state is looked at again after the delay.
        if (ws_->isOpen() || isPaused_ || quitting_) {
            ++idleTurns_;
            pause(timings.reconnectDelay);
            continue;
        }
        ++connectAttempts_;
        if (ws_->connect(timings.url)) {
            backoff.reset();
            continue;
        }
        // Repeated failures wait 50, 100, 200, 400, 800, 1600 and then 2000 ms each time.
        pause(backoff.next());
    }
    // Reached when the session stops, so the connection ends together with the thread that opened
    // it.
    ws_->close();
}

void SocketIOComponent::heartbeatLoop(ThreadTimings timings) {
    while (connected_) {
        // wsConnected_ is set by checkConnectionState() on the main thread, so heartbeats begin
        // once update() has noticed the connection.
        if (!wsConnected_) {
            pause(timings.reconnectDelay);
            continue;
        }
        // Both flags are reset before the ping leaves; done afterwards, the reset could erase a
        // quick answer.
        thPinging_ = true;
        thPong_ = false;
        ws_->send(net::encode(net::makePingPacket()));
        const auto deadline = Clock::now() + timings.pingTimeout;
        while (connected_ && ws_->isOpen() && thPinging_ && Clock::now() < deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // With 150 ms left it sleeps 150 ms, with 3 s left 200 ms. The lower bound covers a
            // deadline that passes between the loop test and the subtraction.
            pause(std::clamp(left, std::chrono::milliseconds(0), kHeartbeatCheck),
                  [this] { return !thPinging_.load(); });
        }
        if (!connected_) return;
        // An answer arriving right at the deadline still counts. After a close here, the reconnect
        // loop sees the socket closed and connects again.
        if (!thPong_ && ws_->isOpen()) {
            log().info("session: no heartbeat answer within {} s; closing the connection",
                       timings.pingTimeout.count());
            ws_->close();
        }
        pause(timings.pingInterval);
    }
}

// --- Receive thread ---

void SocketIOComponent::onSocketOpen() {
    queueEvent({{"open", std::nullopt}, EventSource::Session});
}

void SocketIOComponent::onSocketClose() {
    // The last value marks a lost connection: drainEvents() then clears the session id and calls
    // checkScene(). A Close packet from the server is queued without that mark.
    queueEvent({{"close", std::nullopt}, EventSource::Session, true});
}

void SocketIOComponent::onSocketError() {
    queueEvent({{"error", std::nullopt}, EventSource::Session});
}

void SocketIOComponent::onSocketMessage(const std::string& text) {
    // The codec refuses oversized, deep and malformed frames (and logs them).
    auto frame = net::readServerFrame(text);
    if (!frame) return;
    using Kind = net::ServerFrame::Kind;
    switch (frame->kind) {
        case Kind::Open:
            // Handlers can see "open" twice for one connection, first from the transport and then
            // from this packet, which is the one that carries the session id.
            queueEvent({{"open", std::nullopt}, EventSource::Session, false, frame->sid});
            return;
        case Kind::Close:
            queueEvent({{"close", std::nullopt}, EventSource::Session});
            return;
        case Kind::Ping:
            // Answered on the receive thread, so a slow frame does not delay the reply.
            ws_->send(net::encode(net::makePongPacket()));
            return;
        case Kind::Pong:
            // The order matters: the heartbeat loop leaves its wait on thPinging_ and then reads
            // thPong_. Reversed, it could miss the answer and close a working connection.
            thPong_ = true;
            thPinging_ = false;
            wakeWorkers();
            return;
        case Kind::Ack:
            queueAck(std::move(frame->packet));
            return;
        case Kind::Refused:
            log().info("session: dropped an event frame that is not [name] or [name, object]");
            return;
        case Kind::Event:
            queueEvent({std::move(frame->event), EventSource::Server});
            return;
    }
}

void SocketIOComponent::queueEvent(QueuedEvent event) {
    std::lock_guard lock(eventQueueLock_);
    eventQueue_.push_back(std::move(event));
}

void SocketIOComponent::queueAck(net::Packet packet) {
    std::lock_guard lock(ackQueueLock_);
    ackQueue_.push_back(std::move(packet));
}

// --- Main thread ---

void SocketIOComponent::awake() {
    world().services().provide(*this);
}

void SocketIOComponent::update() {
    // Comes before the readiness test because handlers can be registered before the session
    // starts.
    pruneOwnerless();
    if (!socketIsReady_) return;
    // Queued events and acknowledgements are delivered before a change of connection state is
    // raised.
    drainEvents();
    drainAcks();
    checkConnectionState();
    expireOneAck();
}

void SocketIOComponent::drainEvents() {
    std::deque<QueuedEvent> events;
    {
        std::lock_guard lock(eventQueueLock_);
        // The swap keeps the lock short and lets handlers run without it. Events queued meanwhile
        // wait for the next update.
        events.swap(eventQueue_);
    }
    for (const auto& queued : events) {
        if (queued.sid) sid_ = *queued.sid;
        // A closed connection has no session id; the handlers of its close see it gone.
        if (queued.checkScene) sid_.clear();
        dispatch(queued.event, queued.source);
        // Runs after the handlers, since a scene switch clears the registry and they would miss
        // the close.
        if (queued.checkScene) checkScene();
    }
}

void SocketIOComponent::drainAcks() {
    std::deque<net::Packet> acks;
    {
        std::lock_guard lock(ackQueueLock_);
        acks.swap(ackQueue_);
    }
    for (const auto& packet : acks) {
        const auto it = std::find_if(ackList_.begin(), ackList_.end(),
                                     [&](const Ack& ack) { return ack.packetId == packet.id; });
        // No entry matches when the request has already expired or its id is unknown; the answer
        // is dropped.
        if (it == ackList_.end()) continue;
        // Moved out and erased before the call, because the action may send another request and
        // change ackList_, which would invalidate the iterator.
        const AckAction action = std::move(it->action);
        ackList_.erase(it);
        try {
            if (action) action(*packet.json);
        } catch (const std::exception& e) {
            log().error("session: the acknowledgement action of request {} failed: {}", packet.id,
                        e.what());
        }
    }
}

void SocketIOComponent::checkConnectionState() {
    const bool open = ws_->isOpen();
    // Raises an event on a change only, not on each update.
    if (open == wsConnected_) return;
    wsConnected_ = open;
    log().info("session: {}", open ? "connected" : "disconnected");
    raise(open ? "connect" : "disconnect");
}

void SocketIOComponent::expireOneAck() {
    if (ackList_.empty() || !hasWorld()) return;
    // Entries are appended as requests are sent, so the front is the oldest. With a limit of 30,
    // one sent at 100 is dropped from 130 on, at most one per update, and its action is not
    // called.
    const double age = world().clock().unscaledTime() - ackList_.front().time;
    if (age >= settings_.ackExpirationTime) ackList_.pop_front();
}

void SocketIOComponent::raise(const std::string& name) {
    dispatch({name, std::nullopt}, EventSource::Session);
}

void SocketIOComponent::dispatch(const net::SocketIOEvent& e, EventSource source) {
    // The monitor also sees events that have no handler, and its failure does not stop the
    // dispatch.
    if (monitor_) {
        try {
            monitor_(e, source);
        } catch (const std::exception& ex) {
            log().error("session: the dispatch monitor failed on \"{}\": {}", e.name, ex.what());
        }
    }
    const auto it = handlers_.find(e.name);
    if (it == handlers_.end()) return;
    // A handler may register, remove or reset handlers; the others of this event still run.
    const std::shared_ptr<const HandlerList> snapshot = it->second;
    for (const auto& registration : *snapshot) {
        // An earlier handler of this same event may have destroyed the owner.
        if (!registration.live()) continue;
        try {
            registration.handler(e);
        } catch (const std::exception& ex) {
            log().error("session: a handler of \"{}\" failed: {}", e.name, ex.what());
        } catch (...) {
            log().error("session: a handler of \"{}\" failed", e.name);
        }
    }
}

void SocketIOComponent::checkScene() {
    const std::string& scene = world().currentSceneName();
    const bool handlesLossItself = scene == scene::Splash || scene == scene::GameMulti;
    // These two scenes stay in place on a lost connection, except while the application is paused;
    // from any other scene the player returns to Splash.
    if (handlesLossItself && !isPaused_) return;
    switchScene(world(), scene::Splash);
}

// --- Registry ---

void SocketIOComponent::addRegistration(const std::string& ev, Registration registration) {
    auto& list = handlers_[ev];
    // A new event name starts with a null list. An existing list is copied before the append, so a
    // dispatch holding the old one is undisturbed.
    auto next = list ? std::make_shared<HandlerList>(*list) : std::make_shared<HandlerList>();
    next->push_back(std::move(registration));
    list = std::move(next);
}

HandlerId SocketIOComponent::On(const std::string& ev, SocketIOHandler callback) {
    const HandlerId id = nextHandlerId_++;
    addRegistration(ev, {id, std::move(callback)});
    return id;
}

HandlerId SocketIOComponent::On(const std::string& ev, const Component& owner,
                                SocketIOHandler callback) {
    const HandlerId id = nextHandlerId_++;
    // Tied to the owner's lifetime token, so the handler lapses with the owner and needs no Off().
    addRegistration(ev, {id, std::move(callback), true, owner.lifetime()});
    return id;
}

void SocketIOComponent::pruneOwnerless() {
    auto dead = [](const Registration& r) { return !r.live(); };
    for (auto it = handlers_.begin(); it != handlers_.end();) {
        // Lists are copied only when they hold a lapsed registration, which spares the others a
        // copy on each update.
        if (std::any_of(it->second->begin(), it->second->end(), dead)) {
            auto next = std::make_shared<HandlerList>(*it->second);
            std::erase_if(*next, dead);
            it->second = std::move(next);
        }
        it = it->second->empty() ? handlers_.erase(it) : std::next(it);
    }
}

bool SocketIOComponent::Off(const std::string& ev, HandlerId id) {
    const auto it = handlers_.find(ev);
    if (it == handlers_.end()) return false;
    const HandlerList& list = *it->second;
    const auto found =
        std::find_if(list.begin(), list.end(), [id](const Registration& r) { return r.id == id; });
    if (found == list.end()) return false;
    // Joins the parts before and after the match: removing b from [a, b, c] gives [a, c]. The old
    // list must stay alive until both parts are copied, since found points into it.
    auto next = std::make_shared<HandlerList>(list.begin(), found);
    next->insert(next->end(), std::next(found), list.end());
    if (next->empty()) {
        handlers_.erase(it);
    } else {
        it->second = std::move(next);
    }
    return true;
}

std::vector<std::string> SocketIOComponent::registeredEvents() const {
    std::vector<std::string> names;
    for (const auto& [name, list] : handlers_) names.push_back(name);
    return names;
}

std::size_t SocketIOComponent::handlerCount(const std::string& ev) const {
    const auto it = handlers_.find(ev);
    if (it == handlers_.end()) return 0;
    // Lapsed registrations are left out even before the next update prunes them.
    return static_cast<std::size_t>(std::count_if(it->second->begin(), it->second->end(),
                                                  [](const Registration& r) { return r.live(); }));
}

void SocketIOComponent::registerSessionWide(const std::string& ev, const SocketIOHandler& handler) {
    if (!handler) {
        warnOnce("session-wide:" + ev,
                 "session: no handler supplied for the session-wide event \"" + ev + "\"");
        return;
    }
    On(ev, handler);
}

void SocketIOComponent::SocketEventReset() {
    // Drops scene handlers and earlier session-wide ones alike, so repeated resets do not double
    // the set. Handler ids issued before this no longer match anything.
    handlers_.clear();
    registerSessionWide("davetGeldi", sessionWide_.SocketDavetGeldi);
    registerSessionWide("davetBasarili", sessionWide_.SocketDavetBasarili);
    registerSessionWide("davetPopupTemizle", sessionWide_.SocketDavetPopupTemizle);
    On("myTPandRuby", [this](const net::SocketIOEvent& e) { myTPandRuby(e); });
    registerSessionWide("checkConnectionResponse", sessionWide_.SocketCheckConnectionResponse);
    registerSessionWide("showRatePopup", sessionWide_.showRatePopup);
    registerSessionWide("completedAchivement", sessionWide_.completedAchivement);
    registerSessionWide("completedQuest", sessionWide_.completedQuest);
}

// --- Sending ---

void SocketIOComponent::Emit(const std::string& ev) {
    // The id -1 goes with messages that await no acknowledgement; emitWithAck() passes a counted
    // id instead.
    EmitMessage(net::eventPayload(ev), -1);
}

void SocketIOComponent::Emit(const std::string& ev, const nlohmann::json& data) {
    // Arrays, plain values and null are refused, not wrapped.
    if (!data.is_object()) {
        log().error("session: not sending \"{}\": its payload is not a JSON object", ev);
        return;
    }
    EmitMessage(net::eventPayload(ev, data), -1);
}

void SocketIOComponent::Emit(const std::string& ev, AckAction action) {
    emitWithAck(net::eventPayload(ev), std::move(action));
}

void SocketIOComponent::Emit(const std::string& ev, const nlohmann::json& data, AckAction action) {
    if (!data.is_object()) {
        log().error("session: not sending \"{}\": its payload is not a JSON object", ev);
        return;
    }
    emitWithAck(net::eventPayload(ev, data), std::move(action));
}

void SocketIOComponent::Emit(const net::SocketIOEvent& e) {
    if (e.data) {
        Emit(e.name, *e.data);
    } else {
        Emit(e.name);
    }
}

void SocketIOComponent::emitWithAck(const nlohmann::json& payload, AckAction action) {
    ++packetId_;
    EmitMessage(payload, packetId_);
    const double now = hasWorld() ? world().clock().unscaledTime() : 0.0;
    // Adding the entry after sending is early enough on the main thread, because answers are
    // matched there in a later drainAcks().
    ackList_.push_back({packetId_, now, std::move(action)});
}

void SocketIOComponent::EmitMessage(const nlohmann::json& payload, int id) {
    net::Packet packet;
    packet.enginePacketType = net::EnginePacketType::Message;
    packet.socketPacketType = net::SocketPacketType::Event;
    packet.id = id;
    packet.json = payload;
    EmitPacket(packet);
}

void SocketIOComponent::EmitPacket(const net::Packet& packet) {
    // Before the session starts, packets are dropped silently rather than kept for later.
    if (!socketIsReady_ || !ws_) return;
    std::string text;
    try {
        text = net::encode(packet);
    } catch (const net::CodecError& e) {
        log().warn("session: a packet could not be encoded: {}", e.what());
        return;
    }
    ws_->send(text);
}

// --- Balances ---

void SocketIOComponent::ReloadTeviPuanAndRuby() {
    Emit(events::balanceRequest());
}

void SocketIOComponent::myTPandRuby(const net::SocketIOEvent& e) {
    const auto tp = parseInteger(net::fieldText(e.data, "tp"));
    const auto ruby = parseInteger(net::fieldText(e.data, "ruby"));
    // Both numbers are checked before either is stored, so a bad reply leaves both balances as
    // they were. dispatch() catches and logs the exception.
    if (!tp || !ruby) throw std::invalid_argument("\"tp\" and \"ruby\" must be whole numbers");
    world().prefs().setInt("currentTeviPuan", *tp);
    world().prefs().setInt("currentRuby", *ruby);
}

// --- Application notifications ---

void SocketIOComponent::onApplicationPause(bool paused) {
    if (!socketIsReady_) return;
    // Stops new connection attempts while in the background; an open connection is not closed
    // here.
    isPaused_ = paused;
    Emit(paused ? "iLeaveGame" : "iBackGame");
}

void SocketIOComponent::onApplicationQuit() {
    if (!socketIsReady_) return;
    // Set first, so that the reconnect loop does not start another attempt while the session says
    // goodbye.
    quitting_ = true;
    EmitPacket(net::makeDisconnectPacket());
    EmitPacket(net::makeClosePacket());
    // Follows the two farewell packets, because the reconnect loop closes the socket once it sees
    // this. The threads are joined later, in stopThreads().
    connected_ = false;
    wakeWorkers();
}

void SocketIOComponent::onDestroy() {
    world().services().withdraw(*this);
    // The destructor calls this again, which then finds no thread left to join.
    stopThreads();
}

}  // namespace wordsky::core
