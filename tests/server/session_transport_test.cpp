// The wire: Engine.IO open packet, heartbeats in both revisions, the namespace connect.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "net/packet.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Real connections to a running server check the frames and timing of the session protocol. Two
// fixtures shorten the heartbeat before starting the server: this one for quick exchanges, the
// later one with wider margins for tests where the client has to keep time itself. Most tests
// drive a TestClient and wait for frames by their leading digits, where 0 is open, 1 close, 2
// ping, 3 pong and 40 the namespace connect. The stalled client and the refused requests work
// below that helper, on a raw socket or raw HTTP text.
class TransportTest : public ::testing::Test {
  protected:
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-transport-" + std::to_string(::getpid()))};
    void SetUp() override {
        server.settings().pingIntervalSeconds = 0.05;
        server.settings().pingTimeoutSeconds = 0.2;
        server.start();
    }
};

TEST_F(TransportTest, OpenPacketCarriesSidAndHeartbeatSettingsInBothRevisions) {
    for (int revision : {3, 4}) {
        TestClient client(server.sessionUrl(revision));
        auto frame = client.waitForFrame("0");
        ASSERT_TRUE(frame) << "revision " << revision;
        auto packet = net::decode(*frame);
        // Decoding can fail, and a packet may carry no JSON, so both are checked before the
        // dereference below.
        ASSERT_TRUE(packet && packet->json);
        const json& open = *packet->json;
        EXPECT_FALSE(open["sid"].get<std::string>().empty());
        // The settings are in seconds and the packet in milliseconds: 0.05 becomes 50 and 0.2
        // becomes 200.
        EXPECT_EQ(open["pingInterval"], 50);
        EXPECT_EQ(open["pingTimeout"], 200);
    }
}

TEST_F(TransportTest, RevisionThreeJoinsTheDefaultNamespaceAtOnce) {
    TestClient client(server.sessionUrl(3));
    // The client has sent nothing at this point; the connect frame follows the open packet
    // unasked.
    EXPECT_TRUE(client.waitForFrame("40"));
}

TEST_F(TransportTest, ClientPingIsAnsweredWithPong) {
    for (int revision : {3, 4}) {
        TestClient client(server.sessionUrl(revision));
        ASSERT_TRUE(client.waitForFrame("0"));
        // In revision 4 pings normally come from the server, but one sent by the client must get
        // its pong there too.
        client.sendRaw("2");
        EXPECT_TRUE(client.waitForFrame("3")) << "revision " << revision;
    }
}

TEST_F(TransportTest, ConnectPacketIsAnsweredWithTheSessionId) {
    TestClient client(server.sessionUrl(4));
    auto open = client.waitForFrame("0");
    ASSERT_TRUE(open);
    std::string sid = (*net::decode(*open)->json)["sid"];
    client.sendRaw("40");
    auto answer = client.waitForFrame("40");
    ASSERT_TRUE(answer);
    // The namespace connect repeats the id of the open packet instead of issuing a second one.
    EXPECT_EQ((*net::decode(*answer)->json)["sid"], sid);
}

TEST_F(TransportTest, EventsNeedNoConnectPacket) {
    TestClient client(server.sessionUrl(4));
    // No 40 is sent first. The answer "false" is what sync gives on these connections, none of
    // which has logged in.
    EXPECT_EQ(client.sync(), "false");
}

TEST_F(TransportTest, RevisionFourClientThatAnswersPingsStays) {
    TestClient client(server.sessionUrl(4));
    ASSERT_TRUE(client.waitForFrame("2"));  // the server's own ping
    // Several ping periods later the session still answers.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(client.waitForFrame("2"));
    EXPECT_EQ(client.sync(), "false");
    EXPECT_TRUE(client.connected());
}

TEST_F(TransportTest, RevisionFourClientThatStopsAnsweringIsDropped) {
    TestClient silent(server.sessionUrl(4), /*answerPings=*/false);
    // Waiting for a ping first shows that the session was up and that the close follows an
    // unanswered ping, not a failed connect.
    ASSERT_TRUE(silent.waitForFrame("2"));
    EXPECT_TRUE(silent.waitClosed());
}

/// Heartbeat periods long enough that a loaded machine does not miss one by accident.
class HeartbeatTest : public ::testing::Test {
  protected:
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-heartbeat-" + std::to_string(::getpid()))};
    void SetUp() override {
        // A silent client is given the sum of both, 1.25 s; the tests below derive their waiting
        // times from it.
        server.settings().pingIntervalSeconds = 0.25;
        server.settings().pingTimeoutSeconds = 1.0;
        server.start();
    }
};

TEST_F(HeartbeatTest, RevisionThreeClientThatPingsStays) {
    TestClient client(server.sessionUrl(3));
    ASSERT_TRUE(client.waitForFrame("40"));
    // Three times the time a silent client is given.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3750);
    while (std::chrono::steady_clock::now() < until) {
        // The pongs are not read here, so they queue up in the client and sync has to find its own
        // answer behind them.
        client.sendRaw("2");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(client.sync(), "false");
    EXPECT_TRUE(client.connected());
}

TEST_F(HeartbeatTest, RevisionThreeClientThatStopsPingingIsDropped) {
    // Capturing starts before the connection exists, so the line about the missed ping cannot be
    // written too early to be seen.
    LogCapture log;
    TestClient client(server.sessionUrl(3));
    ASSERT_TRUE(client.waitForFrame("40"));
    client.sendRaw("2");
    // One answered ping proves the heartbeat worked, so the drop that follows is due to the
    // silence after it.
    ASSERT_TRUE(client.waitForFrame("3"));
    EXPECT_TRUE(client.waitClosed(std::chrono::seconds(10)));
    EXPECT_EQ(log.linesWith("no ping in time").size(), 1u);
}

TEST_F(HeartbeatTest, AStalledClientLosesItsConnectionNotOnlyItsSession) {
    // A raw client that never answers anything, not even the WebSocket close: the server's
    // close handshake must not hold the connection (Beast would wait 30 s).
    namespace beast = boost::beast;
    boost::asio::io_context io;
    beast::websocket::stream<beast::tcp_stream> ws(io);
    beast::get_lowest_layer(ws).connect(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server.port()));
    ws.handshake("127.0.0.1", "/socket.io/?EIO=3&transport=websocket");
    // Reading from the TCP socket beneath the WebSocket layer keeps Beast from seeing the server's
    // close frame and answering it.
    auto& socket = beast::get_lowest_layer(ws).socket();
    auto begin = std::chrono::steady_clock::now();
    std::array<char, 4096> bytes{};
    boost::system::error_code end;
    // The function starts the next read from inside its own handler, by reference, so it, the
    // buffer and the error code must outlive the run below. The bytes are overwritten each time
    // since only the end of the connection matters.
    std::function<void()> readOn = [&] {
        socket.async_read_some(boost::asio::buffer(bytes),
                               [&](boost::system::error_code ec, std::size_t) {
                                   if (ec)
                                       end = ec;
                                   else
                                       readOn();
                               });
    };
    readOn();
    // The run returns as soon as a read fails, because no work is left. The 40 s cap lies beyond
    // Beast's 30 s, so a connection held that long is still measured to its end.
    io.run_for(std::chrono::seconds(40));  // until the server is gone
    auto held = std::chrono::steady_clock::now() - begin;
    // End of file means the server closed the connection in order. A reset gives another error,
    // and running into the cap leaves this one unset.
    EXPECT_EQ(end, boost::asio::error::eof);
    // Silence (1.25 s) plus the close grace (ping_timeout, 1 s), with room for a loaded machine.
    EXPECT_LT(held, std::chrono::seconds(15));
}

TEST_F(TransportTest, RequestsOutsideTheSessionAddressAreRefused) {
    for (const char* target :
         {"/socket.io/?EIO=2&transport=websocket", "/socket.io/?EIO=4&transport=polling",
          "/other/?EIO=4&transport=websocket"}) {
        // The upgrade headers are complete, so the 400 has to come from the target: each one
        // differs from a valid address in a single part, the revision, the transport or the path.
        std::string request =
            std::string("GET ") + target +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        EXPECT_EQ(rawHttpStatus(server.port(), request), 400) << target;
    }
}

TEST_F(TransportTest, ShutdownClosesOpenSessions) {
    TestClient client(server.sessionUrl(4));
    // This round trip makes sure the session is open before the server stops; otherwise the stop
    // could come before there was anything to close.
    ASSERT_EQ(client.sync(), "false");
    server.stop();
    // The client is told with a close packet before the connection goes, not just cut off.
    EXPECT_TRUE(client.waitForFrame("1"));
    EXPECT_TRUE(client.waitClosed());
}

}  // namespace
}  // namespace wordsky::server::testing
