// Push-to-handler latency over loopback: a WebSocket server in this process pushes duel events
// ("nowScore", as the duel sends them) at random intervals of 3 to 20 ms; the client's real
// session (SocketIOComponent on its Boost.Beast transport, receive thread and all) runs on a
// frame loop of 60 frames a second, each frame one update() on the main thread at a fixed
// cadence, as the game's loop calls it. The latency is from just before the server writes the
// frame to the moment the handler registered for the event runs.
//
// Reports the 99th percentile (median and worst printed beside it). Goal: within the next frame,
// at most 16.7 ms. A push lands at a random moment of a frame, so the median is about half a
// frame and the tail close to a whole one. Printed beside it: the part before the session (from
// the write to the transport handing the frame to the session), the share of pushes handled by
// the frame after the one running when they were sent, and the worst lateness of the loop.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/socket_io_component.h"
#include "net/beast_websocket_transport.h"
#include "net/value_text.h"
#include "support/bench_result.h"

namespace {

using namespace wordsky;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kPushes = 600;
constexpr auto kFrame = std::chrono::microseconds(16667);

/// One client, one connection: sends the Engine.IO open packet, then the pushes, noting when
/// each was written.
class PushServer {
  public:
    PushServer() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {}

    unsigned short port() const { return acceptor_.local_endpoint().port(); }

    void run(std::vector<Clock::time_point>& sentAt, std::vector<long>& sentInFrame,
             const std::atomic<long>& frameNow, std::atomic<bool>& done) {
        tcp::socket socket(io_);
        acceptor_.accept(socket);
        websocket::stream<tcp::socket> ws(std::move(socket));
        ws.accept();
        ws.text(true);
        ws.write(boost::asio::buffer(std::string(
            R"(0{"sid":"push-latency","upgrades":[],"pingInterval":25000,"pingTimeout":20000})")));
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pauseUs(3000, 20000);
        // Let the client's first frames see the connection before the pushes start.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int seq = 0; seq < kPushes; ++seq) {
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
            const std::string frame = R"(42["nowScore",{"myScore":")" + std::to_string(seq * 7) +
                                      R"(","opponentScore":"69","seq":")" + std::to_string(seq) +
                                      R"("}])";
            sentInFrame[seq] = frameNow.load();
            sentAt[seq] = Clock::now();
            ws.write(boost::asio::buffer(frame));
        }
        // The client's heartbeat and anything else it sends is left unread; hold the connection
        // until the last push has been handled.
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        beast::error_code ignored;
        ws.close(websocket::close_code::normal, ignored);
    }

  private:
    boost::asio::io_context io_;
    tcp::acceptor acceptor_;
};

/// The Boost.Beast transport, noting when each pushed frame reaches the session.
class TimedTransport final : public net::WebSocketTransport {
  public:
    explicit TimedTransport(std::vector<Clock::time_point>& arrivedAt) : arrivedAt_(arrivedAt) {}

    void setHandlers(net::TransportHandlers handlers) override {
        auto onMessage = std::move(handlers.onMessage);
        handlers.onMessage = [this, onMessage](const std::string& text) {
            if (text.starts_with(R"(42["nowScore")") && next_ < arrivedAt_.size()) {
                arrivedAt_[next_++] = Clock::now();
            }
            onMessage(text);
        };
        inner_.setHandlers(std::move(handlers));
    }
    bool connect(const std::string& url) override { return inner_.connect(url); }
    bool send(std::string_view text) override { return inner_.send(text); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }

  private:
    net::BeastWebSocketTransport inner_;
    std::vector<Clock::time_point>& arrivedAt_;
    std::size_t next_ = 0;  ///< pushes arrive in order on the one connection
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

}  // namespace

int main() {
    spdlog::set_level(spdlog::level::warn);
    PushServer server;
    std::vector<Clock::time_point> sentAt(kPushes);
    std::vector<Clock::time_point> handledAt(kPushes);
    std::vector<Clock::time_point> arrivedAt(kPushes);
    std::vector<long> sentInFrame(kPushes);
    std::vector<long> handledInFrame(kPushes);
    std::atomic<long> frame{0};
    std::atomic<bool> done{false};
    double worstLateMs = 0;
    std::thread serverThread([&] { server.run(sentAt, sentInFrame, frame, done); });

    {
        core::SocketIOComponent socket;
        socket.setTransport(std::make_unique<TimedTransport>(arrivedAt));
        socket.setUrl("ws://127.0.0.1:" + std::to_string(server.port()) +
                      "/socket.io/?EIO=4&transport=websocket");
        // The heartbeat goes unanswered here; it must not close the connection mid-run.
        socket.settings().pingTimeout = 3600;
        int handled = 0;
        socket.On("nowScore", [&](const net::SocketIOEvent& e) {
            const auto seq = net::cleanedInt32(e.data, "seq");
            if (seq && *seq >= 0 && *seq < kPushes) {
                handledAt[*seq] = Clock::now();
                handledInFrame[*seq] = frame.load();
                ++handled;
            }
        });
        socket.SocketIOStart();
        auto next = Clock::now();
        const auto deadline = next + std::chrono::seconds(60);
        while (handled < kPushes && Clock::now() < deadline) {
            const double lateMs =
                std::chrono::duration<double, std::milli>(Clock::now() - next).count();
            if (handled > 0) worstLateMs = std::max(worstLateMs, lateMs);
            ++frame;
            socket.update();
            next += kFrame;
            std::this_thread::sleep_until(next);
        }
        done = true;
        serverThread.join();
        if (handled < kPushes) {
            std::printf("push latency: only %d of %d pushes reached the handler\n", handled,
                        kPushes);
            return 1;
        }
    }

    std::vector<double> ms;
    std::vector<double> transportMs;
    int byNextFrame = 0;
    for (int i = 0; i < kPushes; ++i) {
        ms.push_back(std::chrono::duration<double, std::milli>(handledAt[i] - sentAt[i]).count());
        transportMs.push_back(
            std::chrono::duration<double, std::milli>(arrivedAt[i] - sentAt[i]).count());
        if (handledInFrame[i] <= sentInFrame[i] + 1) ++byNextFrame;
    }
    const double median = percentile(ms, 0.5);
    const double p99 = percentile(ms, 0.99);
    const double worst = percentile(ms, 1.0);
    std::printf(
        "push to handler over loopback, %d pushes, 60 frames/s: median %.2f ms, "
        "p99 %.2f ms, max %.2f ms\n",
        kPushes, median, p99, worst);
    std::printf(
        "  write to session (transport): median %.3f ms, p99 %.3f ms; handled by the "
        "next frame: %d of %d; worst frame start lateness %.2f ms\n",
        percentile(transportMs, 0.5), percentile(transportMs, 0.99), byNextFrame, kPushes,
        worstLateMs);
    char why[300];
    std::snprintf(why, sizeof why,
                  "a push waits up to one frame for the next update by design; the transport's "
                  "p99 of %.2f ms and the loop starting frames up to %.2f ms late add to that",
                  percentile(transportMs, 0.99), worstLateMs);
    const auto r = bench::atMost("push to handler latency over loopback, 99th percentile", "ms",
                                 p99, 16.7, why);
    bench::printResult(r);
    return 0;
}
