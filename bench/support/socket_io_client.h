#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/game_events.h"

namespace wordsky::bench {

using Clock = std::chrono::steady_clock;

/// One raw Socket.IO 4 client over a WebSocket (Engine.IO revision 4), as light as a benchmark
/// needs: it connects, joins the default namespace, answers the server's pings and hands every
/// event to its subclass. It speaks to the reference server and to a genuine Socket.IO server
/// alike, so that both are driven by the same code.
class SocketIoClient : public std::enable_shared_from_this<SocketIoClient> {
  public:
    SocketIoClient(boost::asio::io_context& io, std::uint16_t port);
    virtual ~SocketIoClient() = default;
    SocketIoClient(const SocketIoClient&) = delete;
    SocketIoClient& operator=(const SocketIoClient&) = delete;

    /// Connects; the subclass hears of it through onConnected().
    void start();
    bool failed() const { return failed_; }

  protected:
    /// The namespace is joined: events may be sent.
    virtual void onConnected() = 0;
    virtual void onEvent(const std::string& name, const nlohmann::json& data) = 0;
    /// The connection failed or was closed by the server before finish().
    virtual void onFailed() {}

    void emit(const std::string& name, const nlohmann::json& data = nlohmann::json::object());
    /// Sends an event as the game builds it.
    void emit(const net::SocketIOEvent& event);
    /// Logs in as a new guest on `deviceId`, as a first start of the game does.
    void logInAsNewGuest(const std::string& deviceId);
    /// Names the new player and picks target language 1, so that all of them meet in one queue.
    void nameNewPlayer(const std::string& nickname);
    /// Closes the connection normally; nothing more is heard.
    void finish();
    bool finished() const { return finished_; }
    boost::asio::io_context& io() { return io_; }

  private:
    void read();
    void onFrame(const std::string& text);
    void send(std::string text);
    void writeNext();
    void fail();

    boost::asio::io_context& io_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    std::uint16_t port_;
    bool finished_ = false;
    bool failed_ = false;
};

/// Threads that run the clients' event loops, held to the cores from `firstCore` on (as far as
/// the machine has them), away from the cores of the server under test.
class ClientThreads {
  public:
    ClientThreads(std::size_t threads, int firstCore);
    boost::asio::io_context& io(std::size_t index) { return *ios_[index % ios_.size()]; }
    std::size_t size() const { return ios_.size(); }
    /// Runs every loop on its thread until each is out of work.
    void run();

  private:
    std::vector<std::unique_ptr<boost::asio::io_context>> ios_;
    int firstCore_;
};

/// Holds the calling thread to the CPUs from `first` to `last`, as far as the machine has them.
void pinThisThread(int first, int last);
/// Raises the soft limit of open descriptors to the hard one (thousands of clients).
void raiseDescriptorLimit();

}  // namespace wordsky::bench
