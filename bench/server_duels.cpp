// Duels on the reference server: 1,000 duels at once between 2,000 simulated players on
// loopback, the server's event thread held to two cores. Each player logs in, and once every
// account is made joins the queue (two at a time, spread over four seconds, so that the duels
// overlap without ticking in step), opens
// the duel screen, answers every word after 0.3 to 1.5 s (right seven times in ten), shows each
// verdict, pings every second, sends an emoji now and then, and leaves at "gameOver".
//
// Reports the events the server handled per second and sent per second while the duels ran, the
// most duels running at once, and the latency from "iClicked" to its verdict: median, 99th
// percentile and worst. Goal: 99th percentile under 20 ms.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "net/packet.h"
#include "net/socket_io_event.h"
#include "server/word_catalog.h"
#include "server/wordsky_server.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kDuels = 1000;
constexpr int kPlayers = 2 * kDuels;
constexpr int kClientThreads = 4;
constexpr int kDuelLengthTicks = 30;
constexpr auto kQueueSpread = std::chrono::seconds(4);

/// What the players of one client thread measured; merged at the end.
struct Totals {
    std::vector<double> verdictMs;
    long sent = 0;      ///< events sent while dueling
    long received = 0;  ///< events received while dueling
    int finished = 0;
    int failed = 0;
    Clock::time_point firstStart = Clock::time_point::max();
    Clock::time_point lastOver = Clock::time_point::min();
};

/// Duels running now, over every thread: players in a duel / 2.
std::atomic<int> playersDueling{0};
std::atomic<int> mostDueling{0};
/// Players whose account is complete, and when the queue opens (steady clock ticks; 0 until
/// the last account is done, so that no duel starts while the server is busy creating them).
std::atomic<int> playersRegistered{0};
std::atomic<Clock::rep> queueOpensAt{0};

class Player : public std::enable_shared_from_this<Player> {
  public:
    Player(boost::asio::io_context& io, std::uint16_t port, int index, Totals& totals)
        : ws_(io),
          timer_(io),
          pingTimer_(io),
          port_(port),
          index_(index),
          totals_(totals),
          random_(static_cast<unsigned>(index) * 7919u + 17u) {}

    void start() {
        auto self = shared_from_this();
        beast::get_lowest_layer(ws_).async_connect(
            tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_),
            [self](beast::error_code ec) {
                if (ec) return self->fail();
                // Small frames at once, as a game client sends them: without this, Nagle's
                // wait for the previous frame's acknowledgement adds up to 40 ms to an answer.
                beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true), ec);
                self->ws_.async_handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket",
                                          [self](beast::error_code e) {
                                              if (e) return self->fail();
                                              self->read();
                                          });
            });
    }

  private:
    void read() {
        auto self = shared_from_this();
        ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
            if (ec) return self->done_ ? void() : self->fail();
            std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            self->onFrame(text);
            if (!self->done_) self->read();
        });
    }

    void onFrame(const std::string& text) {
        auto packet = wordsky::net::decode(text);
        if (!packet) return;
        using wordsky::net::EnginePacketType;
        if (packet->enginePacketType == EnginePacketType::Open) return login();
        if (packet->enginePacketType == EnginePacketType::Ping) return send("3");
        auto event = wordsky::net::eventOf(*packet);
        if (!event) return;
        if (dueling_) ++totals_.received;
        const std::string& name = event->name;
        const json data = event->data.value_or(json::object());
        if (name == "loginResponse") return onLoggedIn();
        if (name == "checkConnectionResponse") return onRegistered();
        if (name == "gameStart") return onMatched();
        if (name == "start" || name == "newWord") return onWord(data);
        if (name == "earnSuccessWord" || name == "earnFailWord" || name == "earnTimeoutWord")
            return onVerdict();
        if (name == "gameOver") return onOver();
    }

    void login() {
        send(emitText("login", {{"deviceID", "duel-device-" + std::to_string(index_) + "-" +
                                                 std::to_string(::getpid())},
                                {"applicationVersion", "1.0.0"},
                                {"id", ""},
                                {"google_or_apple", "GOOGLE"},
                                {"username", ""},
                                {"underage", ""},
                                {"nativeLanguage", "0"},
                                {"targetLanguage", "1"},
                                {"country_code", "None"},
                                {"state", "None"},
                                {"ip", "None"}}));
    }

    void onLoggedIn() {
        send(emitText("newUserPopup",
                      {{"username", "duelist" + std::to_string(index_)}, {"gender", "1"}}));
        send(emitText("changeTargetLanguage", {{"targetLanguage", "1"}}));
        send(emitText("checkConnection", json::object()));
    }

    void onRegistered() {
        if (++playersRegistered == kPlayers) {
            auto opens = Clock::now() + std::chrono::seconds(1);
            queueOpensAt = opens.time_since_epoch().count();
        }
        waitForQueue();
    }

    /// Joins the queue once it opens, at this player's pair's moment of the spread.
    void waitForQueue() {
        auto self = shared_from_this();
        const Clock::rep opens = queueOpensAt.load();
        if (opens == 0) {
            timer_.expires_after(std::chrono::milliseconds(20));
        } else {
            timer_.expires_at(Clock::time_point(Clock::duration(opens)) +
                              std::chrono::duration_cast<Clock::duration>(kQueueSpread) *
                                  (index_ / 2) / kDuels);
        }
        timer_.async_wait([self, opens](beast::error_code ec) {
            if (ec) return;
            if (opens == 0) return self->waitForQueue();
            self->send(emitText("multiplayerSirayaEkle", json::object()));
        });
    }

    void onMatched() {
        dueling_ = true;
        int now = ++playersDueling;
        int most = mostDueling.load();
        while (now > most && !mostDueling.compare_exchange_weak(most, now)) {
        }
        totals_.firstStart = std::min(totals_.firstStart, Clock::now());
        emit("userProfile");
        emit("imReady3");
        schedulePing();
    }

    void onWord(const json& words) {
        const int right = words.value("word1", -1);
        const int wrong = words.value("word2", -1);
        const bool correct = std::bernoulli_distribution(0.7)(random_);
        const auto think =
            std::chrono::milliseconds(std::uniform_int_distribution<int>(300, 1500)(random_));
        auto self = shared_from_this();
        timer_.expires_after(think);
        timer_.async_wait([self, word = correct ? right : wrong](beast::error_code ec) {
            if (ec || self->done_) return;
            self->clickedAt_ = Clock::now();
            self->awaitingVerdict_ = true;
            self->emit("iClicked", {{"word", std::to_string(word)}});
            if (std::bernoulli_distribution(0.03)(self->random_)) {
                self->emit("sendEmoji", {{"emojiID", std::to_string(self->index_ % 8)}});
            }
        });
    }

    void onVerdict() {
        if (awaitingVerdict_) {
            awaitingVerdict_ = false;
            totals_.verdictMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - clickedAt_).count());
        }
        emit("imReadyForNewWord");
    }

    void onOver() {
        totals_.lastOver = std::max(totals_.lastOver, Clock::now());
        --playersDueling;
        done_ = true;
        dueling_ = false;
        ++totals_.finished;
        timer_.cancel();
        pingTimer_.cancel();
        ws_.async_close(websocket::close_code::normal,
                        [self = shared_from_this()](beast::error_code) {});
    }

    void schedulePing() {
        auto self = shared_from_this();
        pingTimer_.expires_after(std::chrono::seconds(1));
        pingTimer_.async_wait([self](beast::error_code ec) {
            if (ec || self->done_) return;
            self->emit("ping");
            self->schedulePing();
        });
    }

    void emit(const std::string& name, const json& data = json::object()) {
        if (dueling_) ++totals_.sent;
        send(emitText(name, data));
    }

    static std::string emitText(const std::string& name, const json& data) {
        return wordsky::net::encode(wordsky::net::makeEvent(name, data));
    }

    void send(std::string text) {
        outbox_.push_back(std::move(text));
        if (outbox_.size() == 1) writeNext();
    }

    void writeNext() {
        auto self = shared_from_this();
        ws_.text(true);
        ws_.async_write(boost::asio::buffer(outbox_.front()),
                        [self](beast::error_code ec, std::size_t) {
                            if (ec) return self->fail();
                            self->outbox_.pop_front();
                            if (!self->outbox_.empty()) self->writeNext();
                        });
    }

    void fail() {
        if (done_) return;
        done_ = true;
        if (dueling_) --playersDueling;
        ++totals_.failed;
        timer_.cancel();
        pingTimer_.cancel();
    }

    websocket::stream<beast::tcp_stream> ws_;
    boost::asio::steady_timer timer_;
    boost::asio::steady_timer pingTimer_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    std::uint16_t port_;
    int index_;
    Totals& totals_;
    std::mt19937 random_;
    bool dueling_ = false;
    bool done_ = false;
    bool awaitingVerdict_ = false;
    Clock::time_point clickedAt_;
};

/// Holds the calling thread to the CPUs from `first` to `last`, as far as the machine has them.
void pinTo(int first, int last) {
    const int cpus = static_cast<int>(std::thread::hardware_concurrency());
    if (cpus <= first) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = first; cpu <= std::min(last, cpus - 1); ++cpu) CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void BM_ServerDuels(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    raiseDescriptorLimit();
    auto folder =
        std::filesystem::temp_directory_path() / ("wsk-duels-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    wordsky::server::ServerSettings settings;
    settings.port = 0;
    settings.databasePath = folder / "duels.sqlite";
    settings.contentDir = folder;
    settings.maxConnections = kPlayers + 64;
    settings.maxConnectionsPerAddress = kPlayers + 64;
    settings.duelLengthTicks = kDuelLengthTicks;
    settings.botDelaySeconds = 600;  // players meet players only
    auto words = wordsky::server::loadWordCatalog(WORDSKY_RESOURCES_DIR);

    wordsky::server::WordskyServer server(settings, std::move(words));
    server.start();
    std::thread serverThread([&] {
        pinTo(0, 1);
        server.run();
    });

    std::vector<Totals> totals(kClientThreads);
    for (auto _ : state) {
        std::vector<std::unique_ptr<boost::asio::io_context>> ios;
        for (int t = 0; t < kClientThreads; ++t)
            ios.push_back(std::make_unique<boost::asio::io_context>());
        const auto begin = Clock::now();
        for (int i = 0; i < kPlayers; ++i) {
            const auto t = static_cast<std::size_t>(i % kClientThreads);
            std::make_shared<Player>(*ios[t], server.port(), i, totals[t])->start();
        }
        std::vector<std::thread> clients;
        for (int t = 0; t < kClientThreads; ++t) {
            clients.emplace_back([&, t] {
                pinTo(2, 2 + kClientThreads);
                ios[static_cast<std::size_t>(t)]->run();
            });
        }
        for (auto& c : clients) c.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
    server.stop();
    serverThread.join();
    std::filesystem::remove_all(folder);

    Totals all;
    for (Totals& t : totals) {
        all.verdictMs.insert(all.verdictMs.end(), t.verdictMs.begin(), t.verdictMs.end());
        all.sent += t.sent;
        all.received += t.received;
        all.finished += t.finished;
        all.failed += t.failed;
        all.firstStart = std::min(all.firstStart, t.firstStart);
        all.lastOver = std::max(all.lastOver, t.lastOver);
    }
    std::sort(all.verdictMs.begin(), all.verdictMs.end());
    auto percentile = [&](double p) {
        if (all.verdictMs.empty()) return 0.0;
        return all
            .verdictMs[static_cast<std::size_t>(p * static_cast<double>(all.verdictMs.size() - 1))];
    };
    const double dueling = std::chrono::duration<double>(all.lastOver - all.firstStart).count();
    state.counters["duels_at_once"] = mostDueling.load() / 2;
    state.counters["events_handled_per_second"] = static_cast<double>(all.sent) / dueling;
    state.counters["events_sent_per_second"] = static_cast<double>(all.received) / dueling;
    state.counters["verdicts"] = static_cast<double>(all.verdictMs.size());
    state.counters["verdict_p50_ms"] = percentile(0.50);
    state.counters["verdict_p99_ms"] = percentile(0.99);
    state.counters["verdict_max_ms"] = all.verdictMs.empty() ? 0.0 : all.verdictMs.back();
    state.counters["players_finished"] = all.finished;
    state.counters["players_failed"] = all.failed;
    if (all.failed > 0 || all.finished != kPlayers)
        state.SkipWithError("some simulated players did not finish their duel");
}

BENCHMARK(BM_ServerDuels)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
