/*
 * Runs the WebSocket client against a loopback server and checks both what the client reports and
 * what reaches the other end. Handlers set before `connect` turn each notification into a line of
 * `Notes`. Lines can arrive from another thread, so tests wait for an expected number of them
 * before comparing. Outgoing frames are checked in the server's own record. The TLS cases give the
 * server a self-signed certificate and vary whether the client trusts it and which host name it
 * asks for.
 */
#include "net/beast_websocket_transport.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "loopback_ws_server.h"
#include "net/json_limits.h"
#include "test_certificate.h"

namespace wordsky::net {
namespace {

using test::LoopbackWsServer;

/// Notifications of a transport as lines ("open", "message x", "close 1000", "error ..."),
/// recorded from the receive thread, with the thread each arrived on.
class Notes {
  public:
    // The handlers capture `this`, so the `Notes` object has to outlive the transport that holds
    // them.
    TransportHandlers handlers() {
        TransportHandlers h;
        h.onOpen = [this] { add("open"); };
        // Long messages are cut to 40 bytes to keep failure output readable.
        h.onMessage = [this](const std::string& text) { add("message " + text.substr(0, 40)); };
        h.onClose = [this](const CloseInfo& info) {
            add("close " + std::to_string(info.code) + " " + info.reason);
        };
        h.onError = [this](const std::string& message) { add("error " + message); };
        return h;
    }

    /// Waits up to 5 s for `count` notes.
    std::vector<std::string> waitFor(std::size_t count) {
        // On a timeout this returns the lines that did arrive, possibly fewer than `count`, so
        // callers check the size before they index. The predicate also covers notes that arrived
        // before the wait began.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return lines_.size() >= count; });
        return lines_;
    }

    // Does not wait. Tests of a failed `connect` use it, which requires the error to be noted by
    // the time `connect` returns.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    std::vector<std::thread::id> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
        threads_.clear();
    }

  private:
    // The line and its thread id are stored under one lock, so the same index in both lists
    // describes the same note.
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::vector<std::thread::id> threads_;
};

std::string wsUrl(const LoopbackWsServer& server, const std::string& host = "127.0.0.1") {
    return "ws://" + host + ":" + std::to_string(server.port()) +
           "/socket.io/?EIO=4&transport=websocket";
}

// The host is left to the caller because the certificate is checked against the name in the
// address.
std::string wssUrl(const LoopbackWsServer& server, const std::string& host) {
    return "wss://" + host + ":" + std::to_string(server.port()) + "/socket.io/?EIO=4";
}

class BeastTransport : public ::testing::Test {
  protected:
    void SetUp() override { transport.setHandlers(notes.handlers()); }

    // Members are destroyed in reverse order: the transport goes first, while the notes its
    // handlers write to still exist.
    Notes notes;
    LoopbackWsServer server;
    BeastWebSocketTransport transport;
};

TEST_F(BeastTransport, CarriesTextBothWaysOnTheReceiveThread) {
    ASSERT_TRUE(transport.connect(wsUrl(server)));
    EXPECT_TRUE(transport.isOpen());
    EXPECT_TRUE(transport.send("42[\"login\"]"));
    // Letters outside ASCII show that UTF-8 passes unchanged in both directions.
    EXPECT_TRUE(transport.send("ağaç"));

    const auto lines = notes.waitFor(3);
    EXPECT_EQ(lines, (std::vector<std::string>{"open", "message echo:42[\"login\"]",
                                               "message echo:ağaç"}));
    EXPECT_EQ(server.received(), (std::vector<std::string>{"42[\"login\"]", "ağaç"}));
    EXPECT_EQ(server.lastTarget(), "/socket.io/?EIO=4&transport=websocket");
    const auto threads = notes.threads();
    ASSERT_FALSE(threads.empty());
    // The first entry belongs to "open", so even that notification comes from a thread other than
    // the one that called `connect`.
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST_F(BeastTransport, SendsFromManyThreadsArriveWhole) {
    ASSERT_TRUE(transport.connect(wsUrl(server)));
    std::vector<std::thread> senders;
    // Four threads with 25 frames each make the 100 frames awaited below. Their order across
    // threads is not fixed, so only the count and the first character are checked.
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i)
                transport.send("t" + std::to_string(t) + "-" + std::to_string(i));
        });
    }
    for (auto& sender : senders) sender.join();
    ASSERT_TRUE(server.waitForReceived(100));
    for (const auto& frame : server.received()) EXPECT_EQ(frame.front(), 't') << frame;
}

TEST_F(BeastTransport, ReportsAServerCloseAndReconnectsWhenConnectIsCalledAgain) {
    ASSERT_TRUE(transport.connect(wsUrl(server)));
    // The server takes this text as a command and closes with code 4000 and reason "bye".
    transport.send("close");
    const auto closed = notes.waitFor(2);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[1], "close 4000 bye");
    // By the time the close note is seen, the transport must already count as closed and refuse
    // frames instead of queueing them.
    EXPECT_FALSE(transport.isOpen());
    EXPECT_FALSE(transport.send("late"));

    // Without this the second wait would be satisfied at once by the notes of the first
    // connection.
    notes.clear();
    ASSERT_TRUE(transport.connect(wsUrl(server)));
    transport.send("again");
    EXPECT_EQ(notes.waitFor(2), (std::vector<std::string>{"open", "message echo:again"}));
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(BeastTransport, ClientCloseEndsWithANormalClose) {
    ASSERT_TRUE(transport.connect(wsUrl(server)));
    transport.send("last");
    // Waiting for the echo fixes the order of the notes, so the close is sure to be the third.
    notes.waitFor(2);
    transport.close();
    EXPECT_FALSE(transport.isOpen());
    const auto lines = notes.waitFor(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(0, 10), "close 1000");
}

TEST_F(BeastTransport, FramesQueuedBeforeCloseStillGoOut) {
    ASSERT_TRUE(transport.connect(wsUrl(server)));
    // Nothing is awaited between the sends and the close, so the frames may still be queued when
    // `close` is called and have to be flushed first.
    transport.send("41");
    transport.send("1");
    transport.close();
    ASSERT_TRUE(server.waitForReceived(2));
    EXPECT_EQ(server.received(), (std::vector<std::string>{"41", "1"}));
}

TEST_F(BeastTransport, ALostConnectionRaisesErrorThenClose) {
    ASSERT_TRUE(transport.connect(wsUrl(server)));
    // This makes the server cut the connection without a closing handshake. Code 1006 stands for
    // exactly that and is produced locally, as no close frame arrived.
    transport.send("drop");
    const auto lines = notes.waitFor(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 5), "error");
    EXPECT_EQ(lines[2].substr(0, 10), "close 1006");
}

TEST_F(BeastTransport, DropsOversizedAndBinaryFramesAndStaysOpen) {
    ASSERT_TRUE(transport.connect(wsUrl(server)));
    // For each command the server follows the unwanted frame with an "after-" text. Seeing both
    // texts and nothing between them shows that only the unwanted frames were dropped.
    transport.send("big");
    transport.send("binary");
    EXPECT_EQ(notes.waitFor(3),
              (std::vector<std::string>{"open", "message after-big", "message after-binary"}));
    EXPECT_TRUE(transport.isOpen());
}

TEST_F(BeastTransport, RefusesToSendAFrameOver1MiB) {
    ASSERT_TRUE(transport.connect(wsUrl(server)));
    // The limit is inclusive: exactly `kMaxFrameBytes` goes out and one byte more is refused. The
    // refused frame never reaches the server, so the first one received is the accepted one.
    EXPECT_FALSE(transport.send(std::string(kMaxFrameBytes + 1, 'x')));
    EXPECT_TRUE(transport.send(std::string(kMaxFrameBytes, 'x')));
    ASSERT_TRUE(server.waitForReceived(1));
    EXPECT_EQ(server.received()[0].size(), kMaxFrameBytes);
}

TEST(BeastTransportConnect, FailsWithAnErrorWhenNothingListens) {
    std::uint16_t port = 0;
    {
        boost::asio::io_context ioc;
        // Port 0 lets the system pick a free port. The acceptor closes at the end of the block,
        // leaving a port number on which nothing listens.
        boost::asio::ip::tcp::acceptor probe(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
        port = probe.local_endpoint().port();
    }
    Notes notes;
    BeastWebSocketTransport transport;
    transport.setHandlers(notes.handlers());
    EXPECT_FALSE(transport.connect("ws://127.0.0.1:" + std::to_string(port) + "/socket.io/"));
    EXPECT_FALSE(transport.isOpen());
    const auto lines = notes.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 5), "error");
}

TEST(BeastTransportConnect, GivesUpOnAServerThatNeverAnswersTheUpgrade) {
    boost::asio::io_context ioc;
    // The acceptor listens but never accepts, so the TCP connection can succeed while the upgrade
    // request gets no reply. Only the timeout, shortened to 150 ms here, ends the attempt.
    boost::asio::ip::tcp::acceptor silent(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    Notes notes;
    BeastTransportOptions options;
    options.connectTimeout = std::chrono::milliseconds(150);
    BeastWebSocketTransport transport(options);
    transport.setHandlers(notes.handlers());
    EXPECT_FALSE(transport.connect(
        "ws://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/"));
    const auto lines = notes.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 5), "error");
}

TEST(BeastTransportConnect, FailsWithAnErrorForAMalformedAddress) {
    Notes notes;
    BeastWebSocketTransport transport;
    transport.setHandlers(notes.handlers());
    EXPECT_FALSE(transport.connect(""));
    EXPECT_FALSE(transport.connect("http://127.0.0.1:80/"));
    // One error for each of the two addresses, the empty one and the one with the wrong scheme.
    EXPECT_EQ(notes.lines().size(), 2u);
}

class BeastTransportTls : public ::testing::Test {
  protected:
    // Runs once, before any fixture object exists, so `certificate` is filled by the time `server`
    // is constructed from it.
    static void SetUpTestSuite() { certificate = test::makeSelfSignedCertificate("localhost"); }

    static inline test::TestCertificate certificate;
    Notes notes;
    LoopbackWsServer server{certificate};
};

TEST_F(BeastTransportTls, RejectsASelfSignedCertificateThatTheSystemDoesNotTrust) {
    BeastWebSocketTransport transport;
    transport.setHandlers(notes.handlers());
    EXPECT_FALSE(transport.connect(wssUrl(server, "localhost")));
    const auto lines = notes.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("certificate verify failed"), std::string::npos) << lines[0];
    // The failed handshake leaves the server with no counted connection.
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(BeastTransportTls, ConnectsToATrustedServerAndSendsTheHostNameBySni) {
    // A self-signed certificate is its own issuer, so the server's certificate also serves as the
    // trusted CA.
    BeastWebSocketTransport transport({.extraTrustedCaPem = certificate.certificatePem});
    transport.setHandlers(notes.handlers());
    ASSERT_TRUE(transport.connect(wssUrl(server, "localhost")));
    transport.send("secret");
    EXPECT_EQ(notes.waitFor(2), (std::vector<std::string>{"open", "message echo:secret"}));
    EXPECT_EQ(server.lastServerName(), "localhost");
}

TEST_F(BeastTransportTls, RejectsATrustedCertificateForAnotherHost) {
    BeastWebSocketTransport transport({.extraTrustedCaPem = certificate.certificatePem});
    transport.setHandlers(notes.handlers());
    // Trust is granted here, and the address leads to the same server. The certificate was made
    // for "localhost", so the name check alone causes the refusal.
    EXPECT_FALSE(transport.connect(wssUrl(server, "127.0.0.1")));
    ASSERT_EQ(notes.lines().size(), 1u);
    EXPECT_EQ(server.connections(), 0);
}

}  // namespace
}  // namespace wordsky::net
