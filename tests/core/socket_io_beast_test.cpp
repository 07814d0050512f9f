#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/value_text.h"
#include "socket_io_loopback_server.h"
#include "socket_io_test_support.h"

namespace wordsky::core::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The product's WebSocket client against a Socket.IO server on a loopback port: the whole
// life of a session, from the first connect through a server close to the server going away
// and coming back.
TEST(SocketIOBeastTest, ASessionLivesThroughCloseOutageAndReturnOfTheServer) {
    LoopbackSocketIOServer server;
    SessionWorld w;
    w.loadScene("Splash");
    w.socket().setUrl(server.url());
    w.socket().settings().pingInterval = 50;  // whole milliseconds between heartbeats
    w.socket().settings().pingTimeout = 2;
    int opens = 0;
    int closes = 0;
    std::vector<std::string> welcomes;
    w.socket().On("open", [&](const net::SocketIOEvent&) { ++opens; });
    w.socket().On("close", [&](const net::SocketIOEvent&) { ++closes; });
    w.socket().On("welcome", [&](const net::SocketIOEvent& e) {
        welcomes.push_back(net::fieldText(e.data, "b").value_or("?"));
    });

    // Connect: the socket's open and the server's open packet.
    w.socket().SocketIOStart();
    ASSERT_TRUE(w.frameUntil([&] { return w.socket().IsConnected() && opens == 2; }));
    EXPECT_EQ(w.socket().sid(), "loopback-1");

    // Heartbeats both ways: client pings are answered, server pings get a pong.
    ASSERT_TRUE(w.frameUntil([&] { return server.pingsReceived() >= 3; }));
    server.sendPing();
    ASSERT_TRUE(w.frameUntil([&] { return server.pongsReceived() >= 1; }));

    // Events both ways.
    w.socket().Emit("hello", json{{"a", "1"}});
    server.push("welcome", json{{"b", "2"}});
    ASSERT_TRUE(w.frameUntil([&] { return !welcomes.empty(); }));
    EXPECT_EQ(welcomes, (std::vector<std::string>{"2"}));
    ASSERT_TRUE(server.waitFor([&] { return !server.events().empty(); }, 2s));
    EXPECT_EQ(server.events(), (std::vector<std::string>{"hello"}));

    // A server close: "close" is raised and the reconnect thread opens a new session.
    server.closeConnection();
    ASSERT_TRUE(w.frameUntil(
        [&] { return closes >= 1 && server.connections() == 2 && w.socket().IsConnected(); }));
    ASSERT_TRUE(w.frameUntil([&] { return w.socket().sid() == "loopback-2"; }));

    // The server goes away: connect attempts back off instead of spinning.
    server.stop();
    ASSERT_TRUE(w.frameUntil([&] { return !w.socket().IsConnected(); }));
    const int attemptsBefore = w.socket().connectAttempts();
    const auto outage = std::chrono::steady_clock::now() + 600ms;
    while (std::chrono::steady_clock::now() < outage) {
        w.frame();
        std::this_thread::sleep_for(5ms);
    }
    const int attempts = w.socket().connectAttempts() - attemptsBefore;
    EXPECT_GE(attempts, 2) << "the client keeps trying";
    EXPECT_LE(attempts, 6) << "50 ms doubling gives about four attempts in 0.6 s";

    // And it comes back: the session reconnects by itself.
    server.start();
    ASSERT_TRUE(
        w.frameUntil([&] { return w.socket().IsConnected() && server.connections() == 3; }));
    server.push("welcome", json{{"b", "3"}});
    ASSERT_TRUE(w.frameUntil([&] { return welcomes.size() == 2; }));
    EXPECT_EQ(welcomes.back(), "3");
}

}  // namespace
}  // namespace wordsky::core::test
