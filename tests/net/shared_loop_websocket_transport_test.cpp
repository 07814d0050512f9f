/*
 * Drives the transport against a real loopback server, or against a listening socket that never
 * answers, and compares the notifications it raises as lines of text. Most tests run the
 * io_context in short slices on the test thread, so handlers and assertions share one thread and
 * need no lock. Tests of the blocking connect() give the loop a thread of its own, since connect()
 * needs the loop to make progress while it waits. Timeouts are short where giving up is the point
 * and long where it must not happen.
 */
#include "net/shared_loop_websocket_transport.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "loopback_ws_server.h"

namespace wordsky::net {
namespace {

using test::LoopbackWsServer;

/// Notifications as lines, with whether each arrived on the thread that runs the loop.
struct Notes {
    std::vector<std::string> lines;
    // Once false it stays false, so a single notification on a wrong thread is enough to fail the
    // check. It means something only when loopThread was set to the thread that really runs the
    // loop.
    bool allOnLoopThread = true;
    std::thread::id loopThread;

    // The handlers capture this object by pointer, so it must stay in place and alive for as long
    // as a transport may notify.
    TransportHandlers handlers() {
        TransportHandlers h;
        h.onOpen = [this] { add("open"); };
        h.onMessage = [this](const std::string& text) { add("message " + text); };
        h.onClose = [this](const CloseInfo& info) { add("close " + std::to_string(info.code)); };
        // Seven characters tell the failing stage without tying tests to the full text: "connect"
        // for connecting, "TLS han" for the TLS handshake.
        h.onError = [this](const std::string& message) { add("error " + message.substr(0, 7)); };
        return h;
    }
    void add(std::string line) {
        if (std::this_thread::get_id() != loopThread) allOnLoopThread = false;
        lines.push_back(std::move(line));
    }
};

/// Runs `loop` on this thread until `done` or 5 s.
bool runUntil(boost::asio::io_context& loop, const std::function<bool()>& done) {
    // The condition is checked between slices of 10 ms because it may depend on the server thread,
    // which does not wake this loop.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < give_up) {
        // An io_context that ran out of work counts as stopped, and run_for would return at once
        // without this restart.
        loop.restart();
        loop.run_for(std::chrono::milliseconds(10));
    }
    // Asking once more lets a condition that came true in the last slice count as success.
    return done();
}

std::string wsUrl(const LoopbackWsServer& server) {
    return "ws://127.0.0.1:" + std::to_string(server.port()) + "/socket.io/?EIO=4";
}

class SharedLoopTransport : public ::testing::Test {
  protected:
    void SetUp() override { notes.loopThread = std::this_thread::get_id(); }

    boost::asio::io_context loop;
    Notes notes;
    LoopbackWsServer server;
};

TEST_F(SharedLoopTransport, OpensWithoutBlockingAndNotifiesOnTheLoop) {
    SharedLoopWebSocketTransport transport(loop);
    transport.setHandlers(notes.handlers());
    transport.open(wsUrl(server));
    // open() only starts the work. The loop has not run yet, so no handler can have been called.
    EXPECT_TRUE(notes.lines.empty()) << "nothing happens before the loop runs";
    ASSERT_TRUE(runUntil(loop, [&] { return transport.isOpen(); }));
    EXPECT_TRUE(transport.send("hello"));
    ASSERT_TRUE(runUntil(loop, [&] { return notes.lines.size() >= 2; }));
    EXPECT_EQ(notes.lines, (std::vector<std::string>{"open", "message echo:hello"}));
    EXPECT_TRUE(notes.allOnLoopThread);

    transport.close();
    // isOpen() turns false as soon as close() returns, while the close notification still needs
    // the loop to run.
    EXPECT_FALSE(transport.isOpen());
    ASSERT_TRUE(runUntil(loop, [&] { return notes.lines.size() >= 3; }));
    EXPECT_EQ(notes.lines[2], "close 1000");
}

TEST_F(SharedLoopTransport, ConnectionsOneAfterAnotherShareTheLoop) {
    for (int i = 0; i < 3; ++i) {
        SharedLoopWebSocketTransport transport(loop);
        transport.setHandlers(notes.handlers());
        transport.open(wsUrl(server));
        ASSERT_TRUE(runUntil(loop, [&] { return transport.isOpen(); }));
        transport.send("n" + std::to_string(i));
        // The server counts frames over all connections, so round i waits for i + 1 of them.
        const auto expected = static_cast<std::size_t>(i + 1);
        ASSERT_TRUE(runUntil(loop, [&] { return server.received().size() >= expected; }));
        transport.close();
        // The server handles one connection at a time, so each must close before the next round.
        // The test looks at the last line and not at a fixed index, because the echo may or may
        // not arrive before the close.
        ASSERT_TRUE(runUntil(loop, [&] { return notes.lines.back().rfind("close", 0) == 0; }));
    }
    EXPECT_EQ(server.connections(), 3);
    EXPECT_EQ(server.received(), (std::vector<std::string>{"n0", "n1", "n2"}));
}

TEST_F(SharedLoopTransport, ADestroyedTransportNotifiesNobodyAndClosesItsConnection) {
    auto transport = std::make_unique<SharedLoopWebSocketTransport>(loop);
    transport->setHandlers(notes.handlers());
    transport->open(wsUrl(server));
    ASSERT_TRUE(runUntil(loop, [&] { return transport->isOpen(); }));
    // The server echoes this frame, which gives the destroyed transport something it could wrongly
    // report. The first notes must still hold nothing but "open".
    transport->send("last");
    transport.reset();
    // The server takes its next connection only once the first has closed.
    SharedLoopWebSocketTransport next(loop);
    Notes nextNotes;
    nextNotes.loopThread = notes.loopThread;
    next.setHandlers(nextNotes.handlers());
    next.open(wsUrl(server));
    ASSERT_TRUE(runUntil(loop, [&] { return next.isOpen(); }));
    EXPECT_EQ(notes.lines, (std::vector<std::string>{"open"}));
    EXPECT_EQ(server.connections(), 2);
    next.close();
    ASSERT_TRUE(runUntil(loop, [&] { return nextNotes.lines.size() >= 2; }));
}

TEST_F(SharedLoopTransport, ConnectBlocksOffTheLoopAndIsRefusedOnIt) {
    SharedLoopWebSocketTransport transport(loop);
    std::vector<std::string> errors;
    TransportHandlers handlers;
    handlers.onError = [&](const std::string& message) { errors.push_back(message); };
    transport.setHandlers(handlers);

    // The guard keeps loop.run() from returning while no operation is pending, for example before
    // the first connect.
    auto work = boost::asio::make_work_guard(loop);
    std::thread runner([&] { loop.run(); });
    EXPECT_TRUE(transport.connect(wsUrl(server)));
    EXPECT_TRUE(transport.isOpen());
    std::promise<bool> onLoop;
    // Blocking on the loop's own thread would stop the very loop that has to finish the
    // connection, so connect() must return false there. The future also orders the write to errors
    // before the reads below.
    boost::asio::post(loop, [&] { onLoop.set_value(transport.connect(wsUrl(server))); });
    EXPECT_FALSE(onLoop.get_future().get());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("use open()"), std::string::npos) << errors[0];
    transport.close();
    // Without the guard, run() returns once the remaining work, such as the close, is done; only
    // then can join() finish.
    work.reset();
    runner.join();
}

TEST_F(SharedLoopTransport, AFailedOpenRaisesOnlyAnError) {
    std::uint16_t port = 0;
    {
        // Binding to port 0 lets the system pick a free port. The acceptor closes at the end of
        // the block, so the port is known but nobody listens on it.
        boost::asio::ip::tcp::acceptor probe(loop, {boost::asio::ip::make_address("127.0.0.1"), 0});
        port = probe.local_endpoint().port();
    }
    for (const std::string& url :
         {"ws://127.0.0.1:" + std::to_string(port) + "/", std::string("http://x/")}) {
        notes.lines.clear();
        SharedLoopWebSocketTransport transport(loop);
        transport.setHandlers(notes.handlers());
        transport.open(url);
        ASSERT_TRUE(runUntil(loop, [&] { return !notes.lines.empty(); })) << url;
        // The extra 50 ms give a second notification, such as a close after the error, time to
        // show up before the count is checked.
        loop.restart();
        loop.run_for(std::chrono::milliseconds(50));
        EXPECT_EQ(notes.lines.size(), 1u) << url;
        EXPECT_EQ(notes.lines[0].substr(0, 5), "error") << url;
        EXPECT_FALSE(transport.isOpen());
    }
}

TEST_F(SharedLoopTransport, GivesUpOnAServerThatNeverAnswersTheUpgrade) {
    // The system completes the TCP connection from the listen backlog although accept() is never
    // called. The client therefore connects, sends its upgrade and gets no reply, which leaves
    // only the timeout to end the attempt.
    boost::asio::ip::tcp::acceptor silent(loop, {boost::asio::ip::make_address("127.0.0.1"), 0});
    SharedLoopWebSocketTransport transport(loop,
                                           {.connectTimeout = std::chrono::milliseconds(150)});
    transport.setHandlers(notes.handlers());
    transport.open("ws://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/");
    ASSERT_TRUE(runUntil(loop, [&] { return !notes.lines.empty(); }));
    EXPECT_EQ(notes.lines, (std::vector<std::string>{"error connect"}));
}

TEST_F(SharedLoopTransport, AnOpenThatReplacesAnOpeningConnectionHearsNothingOfIt) {
    // The first connection waits on an upgrade that never comes; its give-up must not reach
    // the owner, who has moved on to the second.
    boost::asio::ip::tcp::acceptor silent(loop, {boost::asio::ip::make_address("127.0.0.1"), 0});
    SharedLoopWebSocketTransport transport(loop,
                                           {.connectTimeout = std::chrono::milliseconds(150)});
    transport.setHandlers(notes.handlers());
    transport.open("ws://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/");
    loop.restart();
    // 30 ms let the first attempt get under way but stay well below its timeout of 150 ms, so it
    // is still opening when it is replaced.
    loop.run_for(std::chrono::milliseconds(30));
    transport.open(wsUrl(server));
    ASSERT_TRUE(runUntil(loop, [&] { return transport.isOpen(); }));
    loop.restart();
    // Another 300 ms pass the moment at which the first attempt would have timed out, so a late
    // error from it would appear in the lines.
    loop.run_for(std::chrono::milliseconds(300));
    EXPECT_EQ(notes.lines, (std::vector<std::string>{"open"}));
    EXPECT_TRUE(transport.isOpen());
    transport.close();
    ASSERT_TRUE(runUntil(loop, [&] { return notes.lines.back().rfind("close", 0) == 0; }));
}

TEST_F(SharedLoopTransport, AConnectWaitingOnAReplacedConnectionReturnsFalse) {
    boost::asio::ip::tcp::acceptor silent(loop, {boost::asio::ip::make_address("127.0.0.1"), 0});
    // With 30 s here and a wait of 5 s below, the timeout cannot be what releases the first
    // connect; the replacement must do it.
    SharedLoopWebSocketTransport transport(loop, {.connectTimeout = std::chrono::seconds(30)});
    transport.setHandlers(notes.handlers());
    auto work = boost::asio::make_work_guard(loop);
    std::thread runner([&] { loop.run(); });
    // The async policy gives the blocking call its own thread; a deferred one would not start
    // before get().
    auto waiting = std::async(std::launch::async, [&] {
        return transport.connect(
            "ws://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/");
    });
    boost::asio::io_context other;
    // accept() blocks until the first connection arrives, so the second connect cannot overtake
    // it. The socket belongs to a separate context and is held open, so the first attempt does not
    // end because its peer closed.
    auto held = silent.accept(other);  // the first connect has begun
    EXPECT_TRUE(transport.connect(wsUrl(server)));
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the replaced connect still waits";
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(transport.isOpen());
    transport.close();
    work.reset();
    // The lines were written on the runner thread, so they are read only after the join.
    // loopThread names the test thread here, which is why allOnLoopThread is not checked.
    runner.join();
    // The owner hears of the connection it asked for last, not of the one given up.
    EXPECT_EQ(notes.lines, (std::vector<std::string>{"open", "close 1000"}));
}

TEST(SharedLoopTransportTls, TrustStaysWithTheSettingsThatGaveIt) {
    // The certificate is self-signed, so it serves as its own CA, and its name must match the host
    // in the URL.
    const auto certificate = test::makeSelfSignedCertificate("localhost");
    LoopbackWsServer server{certificate};
    boost::asio::io_context loop;
    const std::string url =
        "wss://localhost:" + std::to_string(server.port()) + "/socket.io/?EIO=4";

    Notes trusting;
    trusting.loopThread = std::this_thread::get_id();
    SharedLoopWebSocketTransport trusted(loop, {.extraTrustedCaPem = certificate.certificatePem});
    trusted.setHandlers(trusting.handlers());
    trusted.open(url);
    ASSERT_TRUE(runUntil(loop, [&] { return trusted.isOpen(); })) << trusting.lines.size();
    trusted.close();
    ASSERT_TRUE(runUntil(loop, [&] { return trusting.lines.size() >= 2; }));

    // While the trusting settings are still held, a transport without them trusts the system only.
    Notes plain;
    plain.loopThread = trusting.loopThread;
    SharedLoopWebSocketTransport untrusted(loop);
    untrusted.setHandlers(plain.handlers());
    untrusted.open(url);
    ASSERT_TRUE(runUntil(loop, [&] { return !plain.lines.empty(); }));
    EXPECT_EQ(plain.lines, (std::vector<std::string>{"error TLS han"}));
    // The server counts finished upgrades, so the refused handshake must leave the count at one.
    EXPECT_EQ(server.connections(), 1);

    // The same settings must work again after a failure under different ones.
    SharedLoopWebSocketTransport again(loop, {.extraTrustedCaPem = certificate.certificatePem});
    Notes second;
    second.loopThread = trusting.loopThread;
    again.setHandlers(second.handlers());
    again.open(url);
    ASSERT_TRUE(runUntil(loop, [&] { return again.isOpen(); }));
    again.close();
    ASSERT_TRUE(runUntil(loop, [&] { return second.lines.size() >= 2; }));
}

}  // namespace
}  // namespace wordsky::net
