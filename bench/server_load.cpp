// Players on the reference server: 1,000 and then 5,000 simulated players connect over
// loopback, log in, and play single-player rounds: an answer and a balance request, then a pause
// of 0.5 to 1.5 s, as a person plays. The server runs as its own process held to two cores
// (taskset -c 0,1) with its database on the disk of the build folder; the players run on other
// cores.
//
// Reports the events the server handled per second while it was measured (the events the
// players sent and had answered, not the messages they received) and the latency of a round,
// from the answer sent until the balance arrives: median and 99th percentile. Goal: 99th
// percentile at most 20 ms at 5,000 players.
//
//     server_load            the figures for the table
//     server_load --steps    5,000 players on each step of the commit work, for the record
#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <random>
#include <thread>

#include "bench/support/bench_report.h"
#include "bench/support/server_process.h"
#include "bench/support/socket_io_client.h"
#include "server/word_catalog.h"

namespace {

using namespace wordsky::bench;
using nlohmann::json;

constexpr std::size_t kClientThreads = 4;
constexpr auto kMeasured = std::chrono::seconds(10);

/// What the players of one client thread measured; merged at the end.
struct Totals {
    Latencies rounds;
    long events = 0;  ///< events sent inside the window and answered inside it
    int failed = 0;
};

/// Shared by every thread of one run.
struct Run {
    int players = 0;
    int wordCount = 1;
    std::atomic<int> loggedIn{0};
    MeasureWindow window;
};

class RoundPlayer : public SocketIoClient {
  public:
    RoundPlayer(boost::asio::io_context& io, std::uint16_t port, int index, Run& run,
                Totals& totals)
        : SocketIoClient(io, port),
          timer_(io),
          index_(index),
          run_(run),
          totals_(totals),
          random_(static_cast<unsigned>(index) * 7919u + 1u) {}

    /// Connects after `delay`, so that thousands of players do not knock at once.
    void startAfter(Clock::duration delay) {
        timer_.expires_after(delay);
        timer_.async_wait([self = shared_from_this(), this](boost::system::error_code ec) {
            if (!ec) start();
        });
    }

  private:
    void onConnected() override {
        logInAsNewGuest("load-device-" + std::to_string(index_) + "-" + std::to_string(::getpid()));
    }

    void onEvent(const std::string& name, const json&) override {
        if (name == "loginResponse") {
            nameNewPlayer("loadplayer" + std::to_string(index_));
            ++run_.loggedIn;
            return pause();
        }
        if (name != "myTPandRuby" || !awaiting_) return;
        awaiting_ = false;
        const auto now = Clock::now();
        if (run_.window.contains(sentAt_) && run_.window.contains(now)) {
            totals_.rounds.add(std::chrono::duration<double, std::milli>(now - sentAt_).count());
            totals_.events += 2;
        }
        if (run_.window.over(now)) return finish();
        pause();
    }

    void onFailed() override { ++totals_.failed; }

    void pause() {
        timer_.expires_after(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 1500)(random_)));
        timer_.async_wait([self = shared_from_this(), this](boost::system::error_code ec) {
            if (ec || finished() || failed()) return;
            if (run_.window.over(Clock::now())) return finish();
            round();
        });
    }

    void round() {
        const int word = (index_ * 7 + rounds_ * 13) % run_.wordCount;
        const char* answer = rounds_ % 4 == 3 ? "iClickedSingleFalse" : "iClickedSingleTrue";
        ++rounds_;
        sentAt_ = Clock::now();
        awaiting_ = true;
        emit(answer, {{"kelime_id", std::to_string(word)}});
        emit("getTPandRuby");
    }

    boost::asio::steady_timer timer_;
    int index_;
    Run& run_;
    Totals& totals_;
    std::mt19937 random_;
    int rounds_ = 0;
    bool awaiting_ = false;
    Clock::time_point sentAt_;
};

struct Result {
    double eventsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
    double worst = 0;
    int failed = 0;
    bool ran = false;
};

Result runPlayers(int players, const json& settings, int wordCount, const char* label) {
    const auto folder = scratch("server-load");
    auto server = startReferenceServer(folder, settings);
    if (!server) return {};
    Run run;
    run.players = players;
    run.wordCount = wordCount;
    std::vector<Totals> totals(kClientThreads);
    ClientThreads threads(kClientThreads, 2);
    for (int i = 0; i < players; ++i) {
        const std::size_t t = static_cast<std::size_t>(i) % kClientThreads;
        auto player =
            std::make_shared<RoundPlayer>(threads.io(t), server->port(), i, run, totals[t]);
        player->startAfter(std::chrono::milliseconds(i / 250 * 50));
    }
    // The window opens once every player is in (or after a minute, with the ones who are).
    std::thread watch([&] {
        const auto giveUp = Clock::now() + std::chrono::seconds(60);
        while (run.loggedIn.load() < players && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run.window.open(Clock::now() + std::chrono::seconds(2), kMeasured);
    });
    threads.run();
    watch.join();
    server->stop();

    Totals all;
    for (Totals& t : totals) {
        all.rounds.merge(t.rounds);
        all.events += t.events;
        all.failed += t.failed;
    }
    Result r;
    r.ran = true;
    r.eventsPerSecond = static_cast<double>(all.events) / run.window.seconds();
    r.p50 = all.rounds.percentile(0.50);
    r.p99 = all.rounds.percentile(0.99);
    r.worst = all.rounds.worst();
    r.failed = all.failed + (players - run.loggedIn.load());
    std::printf(
        "%s: %d players, %.0f events/s handled, round p50 %.2f ms, p99 %.2f ms, max "
        "%.2f ms, %zu rounds, %d players failed\n",
        label, players, r.eventsPerSecond, r.p50, r.p99, r.worst, all.rounds.count(), r.failed);
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    return r;
}

void report(int players, const Result& r, bool goal) {
    const std::string who = std::to_string(players) + " players";
    const std::string failure =
        r.failed > 0 ? std::to_string(r.failed) + " players failed; " : std::string();
    printResult({"Server events handled per second, " + who + " in rounds (2 cores, disk)",
                 "events/s", "none", r.eventsPerSecond, std::nullopt, std::nullopt,
                 r.ran && r.failed == 0, failure});
    printResult({"Server round p50, " + who, "ms", "none", r.p50, std::nullopt, std::nullopt,
                 r.ran && r.failed == 0, failure});
    const bool met = r.ran && r.failed == 0 && (!goal || r.p99 <= 20.0);
    printResult({"Server round p99, " + who, "ms", goal ? "<= 20" : "none", r.p99, std::nullopt,
                 std::nullopt, met,
                 met ? "" : failure + "the event thread waits for the disk's sync of each commit"});
}

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);
    raiseDescriptorLimit();
    raisePriority();
    auto words = wordsky::server::loadWordCatalog(WORDSKY_RESOURCES_DIR);
    const int wordCount = std::max<int>(1, static_cast<int>(words.words().size()));

    // server_load --players N --settings JSON: one run, for trying a setting by hand.
    if (auto players = flagValue(argc, argv, "--players")) {
        auto settings = flagValue(argc, argv, "--settings");
        runPlayers(std::stoi(*players), settings ? json::parse(*settings) : json::object(),
                   wordCount, "server_load");
        return 0;
    }
    if (hasFlag(argc, argv, "--steps")) {
        struct Step {
            const char* name;
            json settings;
        };
        const std::vector<Step> steps = {
            {"a commit per event, checkpoints inline",
             {{"units_per_commit", 1}, {"background_checkpoint", false}}},
            {"a commit per event, checkpoints on their thread",
             {{"units_per_commit", 1}, {"background_checkpoint", true}}},
            {"a commit per loop turn, checkpoints on their thread",
             {{"units_per_commit", 256}, {"background_checkpoint", true}}},
        };
        for (const Step& step : steps) runPlayers(5000, step.settings, wordCount, step.name);
        return 0;
    }
    report(1000, runPlayers(1000, json::object(), wordCount, "server_load"), false);
    report(5000, runPlayers(5000, json::object(), wordCount, "server_load"), true);
    return 0;
}
