// What one client may cost the server: a client that never reads its answers is dropped once,
// connections are limited in total and per address, running out of descriptors pauses the
// accept loop instead of spinning it, and the other players go on.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "net/packet.h"
#include "server/log.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

namespace beast = boost::beast;
using boost::asio::ip::tcp;

std::filesystem::path folder(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("wsk-limits-") + name + "-" + std::to_string(::getpid()));
}

TEST(SendQueue, AClientThatNeverReadsIsDroppedOnceAndTheOthersGoOn) {
    ServerFixture server(folder("unread"));
    server.settings().maxSendQueueBytes = 64 * 1024;
    // The answers, not the requests, are what is limited here.
    server.settings().messageRate = 100000;
    server.settings().messageBurst = 1000000;
    server.start();
    LogCapture log;
    TestClient other(server.sessionUrl());
    other.registerGuest("dev-other", "Patient");

    Flooder flooder(server.port());
    // Far more answers than the kernel's buffers and the queue hold together.
    flooder.send(eventFrame("checkConnection"), 400000);
    ASSERT_TRUE(waitUntil([&] { return !log.linesWith("client does not read").empty(); }));

    EXPECT_EQ(other.sync(), "true");
    TestClient later(server.sessionUrl());
    EXPECT_EQ(later.sync(), "false");
    EXPECT_EQ(log.linesWith("client does not read").size(), 1u);
}

TEST(RepeatedLines, RepeatsAreCountedAndTheCountIsWrittenLater) {
    LogCapture log;
    {
        RepeatedLines lines(std::chrono::hours(1));
        for (int i = 0; i < 5; ++i)
            lines.log(spdlog::level::warn, "frame_refused", {{"n", std::to_string(i)}});
        lines.log(spdlog::level::warn, "event_refused", {{"n", "0"}});
        auto written = log.linesWith("_refused");
        ASSERT_EQ(written.size(), 2u);  // the first of each kind
        EXPECT_NE(written[0].find("n=0"), std::string::npos);
        lines.flush();  // the last one left out, with the three before it
        written = log.linesWith("frame_refused");
        ASSERT_EQ(written.size(), 2u);
        EXPECT_NE(written[1].find("n=4"), std::string::npos) << written[1];
        EXPECT_EQ(suppressedIn(written[1]), 3u) << written[1];
        EXPECT_EQ(log.linesWith("event_refused").size(), 1u);
    }
    EXPECT_EQ(log.linesWith("_refused").size(), 3u) << "nothing left for the destructor";
}

TEST(RepeatedLines, AfterTheWindowTheNextLineIsWrittenWithTheCount) {
    LogCapture log;
    RepeatedLines lines(std::chrono::milliseconds(100));
    for (int i = 0; i < 3; ++i) lines.log(spdlog::level::warn, "frame_refused", {});
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    lines.log(spdlog::level::warn, "frame_refused", {{"last", "yes"}});
    // However a loaded machine timed the first three, every line is written or counted.
    EXPECT_EQ(accountedFor(log, "frame_refused"), 4u);
    EXPECT_NE(log.linesWith("frame_refused").back().find("last=yes"), std::string::npos);
}

/// A session opened from a chosen loopback source address (the whole of 127/8 is loopback), so
/// that one test can be several addresses.
class SourcedSession {
  public:
    SourcedSession(const char* source, std::uint16_t port) : ws_(io_) {
        auto& socket = beast::get_lowest_layer(ws_).socket();
        beast::error_code ec;
        socket.open(tcp::v4(), ec);
        socket.bind(tcp::endpoint(boost::asio::ip::make_address(source), 0), ec);
        socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
        if (!ec) ws_.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket", ec);
        admitted_ = !ec;
    }
    /// The server took the connection and completed the session handshake.
    bool admitted() const { return admitted_; }

  private:
    boost::asio::io_context io_;
    beast::websocket::stream<beast::tcp_stream> ws_;
    bool admitted_ = false;
};

TEST(ConnectionLimits, InTotalAndPerAddress) {
    ServerFixture server(folder("limits"));
    server.settings().maxConnections = 3;
    server.settings().maxConnectionsPerAddress = 2;
    server.start();
    LogCapture log;
    auto a1 = std::make_unique<SourcedSession>("127.0.0.1", server.port());
    SourcedSession a2("127.0.0.1", server.port());
    ASSERT_TRUE(a1->admitted());
    ASSERT_TRUE(a2.admitted());
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(SourcedSession("127.0.0.1", server.port()).admitted()) << "per address";
    }
    SourcedSession b1("127.0.0.2", server.port());
    EXPECT_TRUE(b1.admitted());
    EXPECT_FALSE(SourcedSession("127.0.0.3", server.port()).admitted()) << "in total";
    // A refused connection costs one line per stretch of refusals, not one each.
    EXPECT_EQ(log.linesWith("connection_refused").size(), 1u);

    // A closed connection gives its place back.
    a1.reset();
    EXPECT_TRUE(waitUntil([&] { return SourcedSession("127.0.0.3", server.port()).admitted(); }));
}

/// Lowers this process's descriptor limit and fills the table, so that the server's next
/// accept fails with EMFILE. Everything is given back when it goes.
class DescriptorsExhausted {
  public:
    DescriptorsExhausted() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, openCount() + 64);
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers_.push_back(fd);
    }
    ~DescriptorsExhausted() {
        release(fillers_.size());
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    /// Closes `count` of the filling descriptors.
    void release(std::size_t count) {
        for (; count > 0 && !fillers_.empty(); --count) {
            ::close(fillers_.back());
            fillers_.pop_back();
        }
    }

  private:
    static rlim_t openCount() {
        rlim_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    }
    rlimit saved_{};
    std::vector<int> fillers_;
};

/// A plain TCP connection made without Asio (whose own descriptors would not fit).
int connectRaw(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(AcceptLoop, OutOfDescriptorsItPausesWithOneLineAndServesOnceTheyAreBack) {
    ServerFixture server(folder("emfile"));
    server.start();
    LogCapture log;
    int first = -1, second = -1;
    std::size_t mark = 0;
    {
        DescriptorsExhausted exhausted;
        // Three free: two client ends and the server's end of the first connection; the
        // server's end of the second does not fit.
        exhausted.release(3);
        first = connectRaw(server.port());
        second = connectRaw(server.port());
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        mark = log.lineCount();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::size_t acceptLines = 0;
        for (const auto& line : log.linesSince(mark)) {
            if (line.find("accept") != std::string::npos) ++acceptLines;
        }
        EXPECT_LE(acceptLines, 1u) << "the accept loop spins";
        EXPECT_EQ(log.linesWith("accept_paused").size(), 1u);
    }
    // Descriptors are back: the waiting connection is served and new ones are too.
    const std::string request = "GET /remote-config.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::write(second, request.data(), request.size()),
              static_cast<ssize_t>(request.size()));
    char answer[16] = {};
    ASSERT_GT(::read(second, answer, sizeof answer - 1), 0);
    EXPECT_EQ(std::string(answer).rfind("HTTP/1.1 200", 0), 0u) << answer;
    ::close(first);
    ::close(second);
    TestClient client(server.sessionUrl());
    EXPECT_EQ(client.sync(), "false");
    EXPECT_TRUE(waitUntil([&] { return !log.linesWith("accept_resumed").empty(); }));
}

}  // namespace
}  // namespace wordsky::server::testing
