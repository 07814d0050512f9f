// What one connection may cost the server: a client that never reads its answers is dropped once
// and the other players go on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "net/packet.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

namespace beast = boost::beast;
using boost::asio::ip::tcp;

std::filesystem::path folder(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("wsk-limits-") + name + "-" + std::to_string(::getpid()));
}

std::string eventFrame(const std::string& name, const nlohmann::json& data = {}) {
    return net::encode(net::makeEvent(name, data.is_null() ? nlohmann::json::object() : data));
}

/// A session client that writes and never reads. Its receive window is small, so the server's
/// answers back up in the server soon.
class Flooder {
  public:
    explicit Flooder(std::uint16_t port, int revision = 4) : ws_(io_) {
        auto& socket = beast::get_lowest_layer(ws_).socket();
        socket.open(tcp::v4());
        socket.set_option(boost::asio::socket_base::receive_buffer_size(4096));
        socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
        ws_.handshake("127.0.0.1",
                      "/socket.io/?EIO=" + std::to_string(revision) + "&transport=websocket");
        ws_.text(true);
    }

    /// Sends `frame` up to `count` times; returns how many were written before the server
    /// ended the connection.
    std::size_t send(const std::string& frame, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            beast::error_code ec;
            ws_.write(boost::asio::buffer(frame), ec);
            if (ec) return i;
        }
        return count;
    }

  private:
    boost::asio::io_context io_;
    beast::websocket::stream<beast::tcp_stream> ws_;
};

TEST(SendQueue, AClientThatNeverReadsIsDroppedOnceAndTheOthersGoOn) {
    ServerFixture server(folder("unread"));
    server.settings().maxSendQueueBytes = 64 * 1024;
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

}  // namespace
}  // namespace wordsky::server::testing
