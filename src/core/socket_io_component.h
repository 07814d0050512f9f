#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/socket_io_session_wide_handlers.h"
#include "core/socket_io_settings.h"
#include "engine/component.h"
#include "net/packet.h"
#include "net/socket_io_event.h"
#include "net/websocket_transport.h"

namespace wordsky::core {

/// Id of one registration made by SocketIOComponent::On; 0 is never a valid id.
using HandlerId = std::uint64_t;

/// Where a dispatched event came from, for SocketIOComponent::setDispatchMonitor.
enum class EventSource {
    Server,   ///< an event the server pushed
    Session,  ///< "open", "connect", "disconnect", "close" or "error", raised by the client
};

/// The one Socket.IO session with the game server, on the persistent object "SocketIO".
///
/// Threads: every handler, emit and registry change runs on the main thread. A reconnect
/// thread keeps the WebSocket open, a heartbeat thread pings the server, and the
/// transport's receive thread decodes frames and queues events and acknowledgements under
/// two locks; update() drains them in arrival order.
class SocketIOComponent final : public Component {
  public:
    static constexpr const char* kServiceName = "SocketIOComponent (the server session)";
    /// Called with a JSON answer of an acknowledgement request.
    using AckAction = std::function<void(const nlohmann::json& answer)>;
    /// Sees every event that is dispatched, with or without handlers, before its handlers.
    using DispatchMonitor = std::function<void(const net::SocketIOEvent& e, EventSource source)>;

    SocketIOComponent();
    /// Stops both worker threads and closes the WebSocket.
    ~SocketIOComponent() override;

    std::string typeName() const override { return "SocketIOComponent"; }
    /// Template attributes: "url", "getServerIPOnRemoteConfig", "debugMode",
    /// "reconnectDelay" (ms), "ackExpirationTime" (s), "pingInterval" (ms), "pingTimeout" (s).
    void configure(Properties& properties, const std::vector<TemplateElement>& children) override;
    void awake() override;
    void update() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
    void onDestroy() override;

    // --- Settings (change them before SocketIOStart) ---

    SocketIOSettings& settings() { return settings_; }
    const SocketIOSettings& settings() const { return settings_; }
    /// The WebSocket address the session uses (or will use).
    const std::string& url() const { return settings_.url; }
    void setUrl(std::string url) { settings_.url = std::move(url); }
    bool getServerIPOnRemoteConfig() const { return settings_.getServerIPOnRemoteConfig; }
    bool debugMode() const { return settings_.debugMode; }
    /// Uses `transport` as the WebSocket client of the session instead of the Boost.Beast
    /// one (tests hand in an in-memory link). Before SocketIOStart only.
    void setTransport(std::unique_ptr<net::WebSocketTransport> transport);

    // --- Plug-in points of the other services ---

    /// The connection watchdog hands in its part of the session-wide handler set; the next
    /// SocketEventReset registers them.
    void setSessionWideHandlers(SessionWideHandlers handlers) {
        sessionWide_ = std::move(handlers);
    }
    /// Installs an observer of every dispatched event (the session probe prints them).
    void setDispatchMonitor(DispatchMonitor monitor) { monitor_ = std::move(monitor); }

    // --- The session ---

    /// Creates the WebSocket for url(), sets IsConnected false, marks the session ready and
    /// connects. A url that is not a ws:// or wss:// address is logged and the session never
    /// starts. Runs at most once; later calls are ignored.
    void SocketIOStart();
    /// The WebSocket was open at the last per-frame check. Main thread.
    bool IsConnected() const { return wsConnected_.load(); }
    /// SocketIOStart has run.
    bool socketIsReady() const { return socketIsReady_; }
    bool isPaused() const { return isPaused_.load(); }
    /// Engine.IO session id of the current connection: empty before the first open packet and
    /// from a close until the next one.
    const std::string& sid() const { return sid_; }

    /// Appends `callback` to the handlers of `ev` and returns its registration id. Adding
    /// the same callback twice makes it run twice per event.
    HandlerId On(const std::string& ev, SocketIOHandler callback);
    /// Like On(ev, callback), owned by `owner`: the handler never runs after `owner` is
    /// destroyed and its registration goes away by itself, so a screen keeps no handler ids.
    HandlerId On(const std::string& ev, const Component& owner, SocketIOHandler callback);
    /// Removes the registration `id` of `ev`; an emptied list leaves the registry.
    /// False when there was no such registration.
    bool Off(const std::string& ev, HandlerId id);
    /// Names of the events that have at least one handler, in name order.
    std::vector<std::string> registeredEvents() const;
    /// Number of handlers registered for `ev`.
    std::size_t handlerCount(const std::string& ev) const;

    /// Sends `ev` without payload. Sends nothing before SocketIOStart or while closed.
    void Emit(const std::string& ev);
    /// Sends `ev` with the JSON object `data` (flat, string values by convention).
    void Emit(const std::string& ev, const nlohmann::json& data);
    /// Like Emit(ev) with an acknowledgement request; `action` gets the answer on the main
    /// thread, or never when it does not arrive within ackExpirationTime.
    void Emit(const std::string& ev, AckAction action);
    void Emit(const std::string& ev, const nlohmann::json& data, AckAction action);
    /// Sends a built event (core/game_events.h) as Emit(name) or Emit(name, data) would.
    void Emit(const net::SocketIOEvent& e);

    /// Replaces the handler registry by the session-wide set. Called by the scene switch.
    void SocketEventReset();
    /// Asks the server for the balances; it answers with "myTPandRuby".
    void ReloadTeviPuanAndRuby();
    /// Stores the value texts of "tp" and "ruby" as "currentTeviPuan" and "currentRuby".
    /// Throws std::invalid_argument, storing nothing, when either is missing or not an integer.
    void myTPandRuby(const net::SocketIOEvent& e);

    /// Connect attempts made by the reconnect thread so far (for diagnostics and tests).
    int connectAttempts() const { return connectAttempts_.load(); }
    /// Times the reconnect thread found nothing to do (socket open or application paused).
    int reconnectIdleTurns() const { return idleTurns_.load(); }
    /// Outstanding acknowledgement requests.
    std::size_t pendingAcks() const { return ackList_.size(); }

  private:
    struct Ack {
        int packetId;
        double time;  ///< unscaled world time of the request, in seconds
        AckAction action;
    };
    /// One item handed from the receive thread to the main thread.
    struct QueuedEvent {
        net::SocketIOEvent event;
        EventSource source = EventSource::Server;
        /// A close notification of the WebSocket itself: the scene check follows it.
        bool checkScene = false;
        /// The session id of an Engine.IO open packet.
        std::optional<std::string> sid;
    };
    /// Settings copied for the worker threads when they start.
    struct ThreadTimings {
        std::string url;
        std::chrono::milliseconds reconnectDelay;
        std::chrono::milliseconds pingInterval;
        std::chrono::seconds pingTimeout;
    };

    void Connect();
    void stopThreads();
    void reconnectLoop(ThreadTimings timings);
    void heartbeatLoop(ThreadTimings timings);
    /// Sleeps up to `duration`, less when the session stops or `done` turns true (checked
    /// whenever a worker is woken).
    void pause(std::chrono::milliseconds duration, const std::function<bool()>& done = {});
    void wakeWorkers();

    // Receive thread.
    void onSocketOpen();
    void onSocketMessage(const std::string& text);
    void onSocketClose();
    void onSocketError();
    void queueEvent(QueuedEvent event);
    void queueAck(net::Packet packet);

    // Main thread.
    void drainEvents();
    void drainAcks();
    void checkConnectionState();
    void expireOneAck();
    void dispatch(const net::SocketIOEvent& e, EventSource source);
    void checkScene();
    /// Drops the registrations whose owner was destroyed.
    void pruneOwnerless();
    void raise(const std::string& name);
    void EmitMessage(const nlohmann::json& payload, int id);
    void EmitPacket(const net::Packet& packet);
    void emitWithAck(const nlohmann::json& payload, AckAction action);
    void registerSessionWide(const std::string& ev, const SocketIOHandler& handler);

    SocketIOSettings settings_;
    std::atomic<bool> isPaused_{false};
    bool socketIsReady_ = false;
    std::string sid_;
    std::atomic<bool> connected_{false};
    /// Set by the quit: no new connection may open while the last packets go out.
    std::atomic<bool> quitting_{false};
    std::atomic<bool> thPinging_{false};
    std::atomic<bool> thPong_{false};
    std::atomic<bool> wsConnected_{false};

    struct Registration {
        HandlerId id;
        SocketIOHandler handler;
        bool owned = false;
        std::weak_ptr<const void> owner;  ///< when owned: expires with the owner
        bool live() const { return !owned || !owner.expired(); }
    };
    /// Each list is replaced, never changed in place, so that a dispatch takes its snapshot by
    /// sharing the list instead of copying every handler for every event.
    using HandlerList = std::vector<Registration>;
    std::map<std::string, std::shared_ptr<const HandlerList>, std::less<>> handlers_;
    void addRegistration(const std::string& ev, Registration registration);
    HandlerId nextHandlerId_ = 1;
    std::deque<Ack> ackList_;
    int packetId_ = 0;

    std::mutex eventQueueLock_;
    std::deque<QueuedEvent> eventQueue_;
    std::mutex ackQueueLock_;
    std::deque<net::Packet> ackQueue_;

    SessionWideHandlers sessionWide_;
    DispatchMonitor monitor_;

    std::atomic<int> connectAttempts_{0};
    std::atomic<int> idleTurns_{0};
    std::mutex wakeLock_;  ///< guards the sleeps of the worker threads, nothing else
    std::condition_variable wake_;

    // Last, so that it goes first: its notifications reach the queues above.
    std::unique_ptr<net::WebSocketTransport> ws_;
    std::thread socketThread_;
    std::thread pingThread_;
};

}  // namespace wordsky::core
