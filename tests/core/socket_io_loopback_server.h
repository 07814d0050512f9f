#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace wordsky::core::test {

/// A Socket.IO server over a real WebSocket on 127.0.0.1 (port chosen by the OS at first,
/// then kept so that a stopped server can come back on the same address). It sends the
/// Engine.IO open packet on every connection, answers pings, records pongs and events, and
/// serves one connection at a time on its own thread.
class LoopbackSocketIOServer {
  public:
    LoopbackSocketIOServer();
    ~LoopbackSocketIOServer();
    LoopbackSocketIOServer(const LoopbackSocketIOServer&) = delete;
    LoopbackSocketIOServer& operator=(const LoopbackSocketIOServer&) = delete;

    /// The session address, e.g. ws://127.0.0.1:40000/socket.io/?EIO=4&transport=websocket.
    std::string url() const;

    /// Pushes `42["name",data]` to the open connection.
    void push(const std::string& name, const nlohmann::json& data);
    /// Sends an Engine.IO ping, as a revision 4 server does.
    void sendPing();
    /// Closes the open connection with a close frame; new connections are still accepted.
    void closeConnection();
    /// Goes away: stops listening and drops the open connection without a close frame.
    void stop();
    /// Listens again on the same port.
    void start();

    int connections() const;
    int pingsReceived() const;
    int pongsReceived() const;
    /// Names of the events received, in order.
    std::vector<std::string> events() const;
    /// Waits up to `timeout` of real time for `done`.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace wordsky::core::test
