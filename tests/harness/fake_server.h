#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/in_memory_transport.h"
#include "net/packet.h"

namespace wordsky::harness {

/// One event the client emitted.
struct EmittedEvent {
    std::string name;
    /// The event's object; absent for events without payload.
    std::optional<nlohmann::json> data;
    /// The acknowledgement id the client asked for, -1 for none.
    int ackId = -1;
};

/// A Socket.IO server in memory for scene and session tests.
///
/// It speaks the server side of the game's session: an Engine.IO open packet on every new
/// connection, pong answers to pings, an answer to a namespace connect, and it records every
/// event the client emits, in order. Tests push server events, script replies to client events,
/// and drop and restore the connection.
///
/// Threads: the client's frames are handled on whichever thread delivers them (see
/// net::InMemoryClientTransport); every accessor may be called from any thread.
class FakeServer {
  public:
    /// Called when the client emits the event it was registered for; runs on the delivering
    /// thread, outside the server's lock, so it may push().
    using Reply = std::function<void(FakeServer& server, const EmittedEvent& event)>;

    FakeServer();
    ~FakeServer();

    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    /// The client end of the link, for the session client under test. Once only; later calls
    /// return null.
    std::unique_ptr<net::WebSocketTransport> takeClientTransport();

    // --- What the client sent ---

    /// Every event emitted since the start or the last clearEmitted(), in order.
    std::vector<EmittedEvent> emitted() const;
    /// The names of emitted(), in order.
    std::vector<std::string> emittedNames() const;
    /// The most recent emitted event called `name`.
    std::optional<EmittedEvent> lastEmitted(std::string_view name) const;
    /// How many emitted events are called `name`.
    int countEmitted(std::string_view name) const;
    void clearEmitted();
    /// Every text frame the client sent, undecodable ones included, in order.
    std::vector<std::string> frames() const;
    /// Engine.IO pings received from the client.
    int pingsReceived() const;
    /// Engine.IO pongs received from the client (answers to sendPing()).
    int pongsReceived() const;
    /// Socket.IO disconnect packets received from the client.
    int disconnectsReceived() const;

    // --- What the server sends ---

    /// Pushes the event `name` with `data` (an object, or nothing) as `42[...]`. False when the
    /// client is not connected.
    bool push(std::string_view name, const std::optional<nlohmann::json>& data = std::nullopt);
    /// Answers the client's acknowledgement request `id` with `answers` (an array).
    bool pushAck(int id, const nlohmann::json& answers);
    /// Sends one raw text frame, for malformed-input tests.
    bool sendFrame(std::string_view text);
    /// Sends an Engine.IO ping, as a revision 4 server does.
    bool sendPing();
    /// Sends an Engine.IO close packet.
    bool sendClosePacket();
    /// Replies to every later emit of `name` by calling `reply`. Several replies for one name run
    /// in registration order.
    void onEvent(std::string name, Reply reply);
    /// Whether client pings get a pong (true at the start); false simulates a hung server.
    void setAnswerPings(bool answer);

    // --- The connection ---

    /// Ends the connection as a network loss would and refuses connects until restoreConnection().
    void dropConnection();
    /// Accepts connects again after dropConnection().
    void restoreConnection();
    /// Closes the connection with a close frame; reconnects are still accepted.
    void closeConnection();
    bool isClientConnected() const;
    /// Connections opened so far.
    int connectionCount() const;
    /// The Engine.IO session id sent in the open packet of the current (or last) connection.
    std::string sid() const;
    /// The address of the client's last connect attempt.
    std::string lastUrl() const;

    /// The event a test sends through the client to learn that everything the client sent
    /// before it has arrived (the link keeps the order); counted, never recorded as emitted.
    static constexpr const char* kDeliveredMarker = "harness.delivered";
    /// Delivery markers received so far.
    int markersReceived() const;
    /// Waits until at least `count` delivery markers arrived, or `timeout` passed.
    bool waitForMarkers(int count, std::chrono::milliseconds timeout) const;

    /// Waits until at least `count` events called `name` were emitted, or `timeout` passed.
    bool waitForEmitted(std::string_view name, int count, std::chrono::milliseconds timeout) const;
    /// Waits until at least `count` connections were opened, or `timeout` passed.
    bool waitForConnections(int count, std::chrono::milliseconds timeout) const;

  private:
    void handleOpen();
    void handleFrame(const std::string& text);
    void handleMessage(const net::Packet& packet);
    bool sendPacket(const net::Packet& packet);

    std::unique_ptr<net::InMemoryClientTransport> client_;
    std::shared_ptr<net::InMemoryServerEnd> server_;

    mutable std::mutex mutex_;
    int markers_ = 0;
    mutable std::condition_variable changed_;
    std::vector<EmittedEvent> emitted_;
    std::vector<std::string> frames_;
    std::multimap<std::string, Reply, std::less<>> replies_;
    int pings_ = 0;
    int pongs_ = 0;
    int disconnects_ = 0;
    int sessions_ = 0;
    std::string sid_;
    bool answerPings_ = true;
};

}  // namespace wordsky::harness
