// The reference server against a genuine Socket.IO 4 server under Node doing the same work: 500
// clients over loopback each send "checkConnection" and, once answered, send it again. Each
// server runs as its own process held to two cores (taskset -c 0,1), the reference server with
// its database on the disk of the build folder; the clients run on other cores.
//
// Reports the events each server handled per second (answered inside the measured 5 s) and the
// 99th percentile from an event to its answer, and the ratios. Goal: at least twice the peer's
// events per second, at a lower 99th percentile.
//
//     server_echo            the figures for the table
//     server_echo --steps    the reference server on each step of the commit work
#include <algorithm>
#include <cstdio>
#include <thread>

#include "bench/support/bench_report.h"
#include "bench/support/server_process.h"
#include "bench/support/socket_io_client.h"

namespace {

using namespace wordsky::bench;
using nlohmann::json;

constexpr int kClients = 500;
constexpr std::size_t kClientThreads = 4;
constexpr auto kSettle = std::chrono::seconds(2);
constexpr auto kMeasured = std::chrono::seconds(5);

struct Totals {
    Latencies answers;
    long answered = 0;
    int failed = 0;
};

class EchoClient : public SocketIoClient {
  public:
    EchoClient(boost::asio::io_context& io, std::uint16_t port, const MeasureWindow& window,
               Totals& totals)
        : SocketIoClient(io, port), window_(window), totals_(totals) {}

  private:
    void onConnected() override { ask(); }

    void onEvent(const std::string& name, const json&) override {
        if (name != "checkConnectionResponse") return;
        const auto now = Clock::now();
        if (window_.contains(sentAt_) && window_.contains(now)) {
            totals_.answers.add(std::chrono::duration<double, std::milli>(now - sentAt_).count());
            ++totals_.answered;
        }
        if (window_.over(now)) return finish();
        ask();
    }

    void onFailed() override { ++totals_.failed; }

    void ask() {
        sentAt_ = Clock::now();
        emit("checkConnection");
    }

    const MeasureWindow& window_;
    Totals& totals_;
    Clock::time_point sentAt_;
};

struct Result {
    bool ran = false;
    double eventsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
    int failed = 0;
};

Result drive(std::uint16_t port, const char* label) {
    MeasureWindow window;
    window.open(Clock::now() + kSettle, kMeasured);
    std::vector<Totals> totals(kClientThreads);
    ClientThreads threads(kClientThreads, 2);
    for (int i = 0; i < kClients; ++i) {
        const std::size_t t = static_cast<std::size_t>(i) % kClientThreads;
        std::make_shared<EchoClient>(threads.io(t), port, window, totals[t])->start();
    }
    threads.run();
    Totals all;
    for (Totals& t : totals) {
        all.answers.merge(t.answers);
        all.answered += t.answered;
        all.failed += t.failed;
    }
    Result r;
    r.ran = true;
    r.eventsPerSecond = static_cast<double>(all.answered) / window.seconds();
    r.p50 = all.answers.percentile(0.5);
    r.p99 = all.answers.percentile(0.99);
    r.failed = all.failed;
    std::printf("%s: %d clients, %.0f events/s handled, p50 %.2f ms, p99 %.2f ms, %d failed\n",
                label, kClients, r.eventsPerSecond, r.p50, r.p99, r.failed);
    std::fflush(stdout);
    return r;
}

Result runReference(const json& settings, const char* label) {
    const auto folder = scratch("server-echo");
    Result r;
    if (auto server = startReferenceServer(folder, settings)) r = drive(server->port(), label);
    std::filesystem::remove_all(folder);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    raiseDescriptorLimit();
    raisePriority();
    if (hasFlag(argc, argv, "--steps")) {
        runReference({{"units_per_commit", 1}, {"background_checkpoint", false}},
                     "a commit per event, checkpoints inline");
        runReference({{"units_per_commit", 1}, {"background_checkpoint", true}},
                     "a commit per event, checkpoints on their thread");
        runReference(json::object(), "a commit per loop turn, checkpoints on their thread");
        return 0;
    }
    const Result ours = runReference(json::object(), "reference server");
    Result peer;
    const auto peerFolder = scratch("server-echo-peer");
    if (auto node = startNodePeer(peerFolder)) peer = drive(node->port(), "Socket.IO 4 under Node");
    std::filesystem::remove_all(peerFolder);

    const bool usable = ours.ran && ours.failed == 0;
    const bool peerUsable = peer.ran && peer.failed == 0;
    const std::string missing = peerUsable ? "" : "the Socket.IO peer is missing or failed";
    const double ratio =
        peerUsable && peer.eventsPerSecond > 0 ? ours.eventsPerSecond / peer.eventsPerSecond : 0.0;
    const bool ratioMet = usable && peerUsable && ratio >= 2.0;
    printResult({"Echo events per second, 500 clients (server on 2 cores)", "events/s",
                 ">= 2x peer", ours.eventsPerSecond,
                 peerUsable ? std::optional(peer.eventsPerSecond) : std::nullopt,
                 peerUsable ? std::optional(ratio) : std::nullopt, ratioMet,
                 ratioMet ? ""
                 : !missing.empty()
                     ? missing
                     : "each answer waits for its loop turn's commit; the single event thread "
                       "also frames every message"});
    const bool p99Met = usable && peerUsable && ours.p99 < peer.p99;
    printResult({"Echo p99, 500 clients", "ms", "< peer", ours.p99,
                 peerUsable ? std::optional(peer.p99) : std::nullopt,
                 peerUsable && ours.p99 > 0 ? std::optional(peer.p99 / ours.p99) : std::nullopt,
                 p99Met,
                 p99Met             ? ""
                 : !missing.empty() ? missing
                                    : "see the events per second"});
    return 0;
}
