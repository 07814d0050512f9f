// Duels on the reference server: 500 and then 2,000 duels at once between simulated players on
// loopback. The server runs as its own process held to two cores (taskset -c 0,1) with its
// database on the disk of the build folder; the players run on other cores. Each player logs
// in, and once every account is made joins the queue (two at a time, spread over four seconds,
// so that the duels overlap without ticking in step), opens the duel screen, answers every word
// after 0.3 to 1.5 s (right seven times in ten), shows each verdict, pings every second, sends
// an emoji now and then, and leaves at "gameOver".
//
// Reports the events the server handled per second while the duels ran (the events the
// players sent), the most duels running at once, and the latency from "iClicked" to its
// verdict: median and 99th percentile. Goal: 99th percentile at most 20 ms at 2,000 duels.
#include <algorithm>
#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "bench/support/bench_report.h"
#include "bench/support/server_process.h"
#include "bench/support/socket_io_client.h"

namespace {

using namespace wordsky::bench;
using nlohmann::json;

constexpr std::size_t kClientThreads = 4;
constexpr int kDuelLengthTicks = 20;
constexpr auto kQueueSpread = std::chrono::seconds(4);

/// What the players of one client thread measured; merged at the end.
struct Totals {
    Latencies verdicts;
    long sent = 0;  ///< events sent while dueling
    int finished = 0;
    int failed = 0;
    Clock::time_point firstStart = Clock::time_point::max();
    Clock::time_point lastOver = Clock::time_point::min();
};

/// Shared by every thread of one run.
struct Run {
    int duels = 0;
    std::atomic<int> dueling{0};  ///< players in a duel now
    std::atomic<int> mostDueling{0};
    std::atomic<int> registered{0};
    /// When the queue opens (steady clock ticks); 0 until the last account is done, so that no
    /// duel starts while the server is busy creating them.
    std::atomic<Clock::rep> queueOpensAt{0};
};

class DuelPlayer : public SocketIoClient {
  public:
    DuelPlayer(boost::asio::io_context& io, std::uint16_t port, int index, Run& run, Totals& totals)
        : SocketIoClient(io, port),
          timer_(io),
          pingTimer_(io),
          index_(index),
          run_(run),
          totals_(totals),
          random_(static_cast<unsigned>(index) * 7919u + 17u) {}

    void startAfter(Clock::duration delay) {
        timer_.expires_after(delay);
        timer_.async_wait([self = shared_from_this(), this](boost::system::error_code ec) {
            if (!ec) start();
        });
    }

  private:
    void onConnected() override {
        logInAsNewGuest("duel-device-" + std::to_string(index_) + "-" + std::to_string(::getpid()));
    }

    void onEvent(const std::string& name, const json& data) override {
        if (name == "loginResponse") {
            nameNewPlayer("duelist" + std::to_string(index_));
            return emit("checkConnection");
        }
        if (name == "checkConnectionResponse") return onRegistered();
        if (name == "gameStart") return onMatched();
        if (name == "start" || name == "newWord") return onWord(data);
        if (name == "earnSuccessWord" || name == "earnFailWord" || name == "earnTimeoutWord")
            return onVerdict();
        if (name == "gameOver") return onOver();
    }

    void onFailed() override {
        if (dueling_) --run_.dueling;
        dueling_ = false;
        ++totals_.failed;
        timer_.cancel();
        pingTimer_.cancel();
    }

    void onRegistered() {
        if (++run_.registered == 2 * run_.duels) {
            run_.queueOpensAt = (Clock::now() + std::chrono::seconds(1)).time_since_epoch().count();
        }
        waitForQueue();
    }

    /// Joins the queue once it opens, at this player's pair's moment of the spread.
    void waitForQueue() {
        const Clock::rep opens = run_.queueOpensAt.load();
        if (opens == 0) {
            timer_.expires_after(std::chrono::milliseconds(20));
        } else {
            timer_.expires_at(Clock::time_point(Clock::duration(opens)) +
                              std::chrono::duration_cast<Clock::duration>(kQueueSpread) *
                                  (index_ / 2) / run_.duels);
        }
        timer_.async_wait([self = shared_from_this(), this, opens](boost::system::error_code ec) {
            if (ec || finished() || failed()) return;
            if (opens == 0) return waitForQueue();
            emit("multiplayerSirayaEkle");
        });
    }

    void onMatched() {
        dueling_ = true;
        int now = ++run_.dueling;
        int most = run_.mostDueling.load();
        while (now > most && !run_.mostDueling.compare_exchange_weak(most, now)) {
        }
        totals_.firstStart = std::min(totals_.firstStart, Clock::now());
        duelEmit("userProfile");
        duelEmit("imReady3");
        schedulePing();
    }

    void onWord(const json& words) {
        const int right = words.value("word1", -1);
        const int wrong = words.value("word2", -1);
        const bool correct = std::bernoulli_distribution(0.7)(random_);
        timer_.expires_after(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(300, 1500)(random_)));
        timer_.async_wait([self = shared_from_this(), this,
                           word = correct ? right : wrong](boost::system::error_code ec) {
            if (ec || finished() || failed()) return;
            clickedAt_ = Clock::now();
            awaitingVerdict_ = true;
            duelEmit("iClicked", {{"word", std::to_string(word)}});
            if (std::bernoulli_distribution(0.03)(random_)) {
                duelEmit("sendEmoji", {{"emojiID", std::to_string(index_ % 8)}});
            }
        });
    }

    void onVerdict() {
        if (awaitingVerdict_) {
            awaitingVerdict_ = false;
            totals_.verdicts.add(
                std::chrono::duration<double, std::milli>(Clock::now() - clickedAt_).count());
        }
        duelEmit("imReadyForNewWord");
    }

    void onOver() {
        totals_.lastOver = std::max(totals_.lastOver, Clock::now());
        if (dueling_) --run_.dueling;
        dueling_ = false;
        ++totals_.finished;
        timer_.cancel();
        pingTimer_.cancel();
        finish();
    }

    void schedulePing() {
        pingTimer_.expires_after(std::chrono::seconds(1));
        pingTimer_.async_wait([self = shared_from_this(), this](boost::system::error_code ec) {
            if (ec || finished() || failed()) return;
            duelEmit("ping");
            schedulePing();
        });
    }

    void duelEmit(const std::string& name, const json& data = json::object()) {
        if (dueling_) ++totals_.sent;
        emit(name, data);
    }

    boost::asio::steady_timer timer_;
    boost::asio::steady_timer pingTimer_;
    int index_;
    Run& run_;
    Totals& totals_;
    std::mt19937 random_;
    bool dueling_ = false;
    bool awaitingVerdict_ = false;
    Clock::time_point clickedAt_;
};

void runDuels(int duels, bool goal, json settings = json::object()) {
    const auto folder = scratch("server-duels");
    settings.update({{"duel_length", kDuelLengthTicks}, {"bot_delay", 600}});  // players only
    auto server = startReferenceServer(folder, settings);
    Run run;
    run.duels = duels;
    std::vector<Totals> totals(kClientThreads);
    if (server) {
        ClientThreads threads(kClientThreads, 2);
        for (int i = 0; i < 2 * duels; ++i) {
            const std::size_t t = static_cast<std::size_t>(i) % kClientThreads;
            std::make_shared<DuelPlayer>(threads.io(t), server->port(), i, run, totals[t])
                ->startAfter(std::chrono::milliseconds(i / 250 * 50));
        }
        threads.run();
        server->stop();
    }
    std::filesystem::remove_all(folder);

    Totals all;
    for (Totals& t : totals) {
        all.verdicts.merge(t.verdicts);
        all.sent += t.sent;
        all.finished += t.finished;
        all.failed += t.failed;
        all.firstStart = std::min(all.firstStart, t.firstStart);
        all.lastOver = std::max(all.lastOver, t.lastOver);
    }
    const double seconds =
        all.finished > 0 ? std::chrono::duration<double>(all.lastOver - all.firstStart).count()
                         : 1.0;
    const double eventsPerSecond = static_cast<double>(all.sent) / seconds;
    const int atOnce = run.mostDueling.load() / 2;
    const bool complete = server && all.failed == 0 && all.finished == 2 * duels;
    std::printf(
        "server_duels: %d duels (%d at once), %.0f events/s handled, verdict p50 %.2f ms, "
        "p99 %.2f ms, max %.2f ms, %zu verdicts, %d of %d players finished, %d failed\n",
        duels, atOnce, eventsPerSecond, all.verdicts.percentile(0.5), all.verdicts.percentile(0.99),
        all.verdicts.worst(), all.verdicts.count(), all.finished, 2 * duels, all.failed);
    const std::string who = std::to_string(duels) + " duels";
    const std::string failure =
        complete ? ""
                 : "not every player finished its duel (" + std::to_string(atOnce) + " at once)";
    printResult({"Server events handled per second, " + who + " (2 cores, disk)", "events/s",
                 "none", eventsPerSecond, std::nullopt, std::nullopt, complete, failure});
    printResult({"Duel verdict p50, " + who, "ms", "none", all.verdicts.percentile(0.5),
                 std::nullopt, std::nullopt, complete, failure});
    const double p99 = all.verdicts.percentile(0.99);
    const bool met = complete && (!goal || p99 <= 20.0);
    printResult({"Duel verdict p99, " + who, "ms", goal ? "<= 20" : "none", p99, std::nullopt,
                 std::nullopt, met,
                 met ? ""
                 : !complete
                     ? failure
                     : "the event thread waits for the disk's sync of each loop turn's commit"});
}

}  // namespace

int main(int argc, char** argv) {
    raiseDescriptorLimit();
    raisePriority();
    // server_duels --duels N --settings JSON: one run, for trying a setting by hand.
    if (auto duels = flagValue(argc, argv, "--duels")) {
        auto settings = flagValue(argc, argv, "--settings");
        runDuels(std::stoi(*duels), false, settings ? json::parse(*settings) : json::object());
        return 0;
    }
    runDuels(500, false);
    runDuels(2000, true);
    return 0;
}
