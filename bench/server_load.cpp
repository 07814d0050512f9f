// Load on the reference server: 500 simulated players connect over loopback, log in, and answer
// single-player rounds. Reports handled events per second and the latency of a round trip
// (answer + balance request until the balance arrives), median and 99th percentile.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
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

constexpr int kClients = 500;
constexpr int kRoundsPerClient = 20;

struct Totals {
    std::vector<double> latenciesMs;
    long events = 0;
    int finished = 0;
    int failed = 0;
};

/// One simulated player: login, nickname, then rounds of answer + balance request.
class Player : public std::enable_shared_from_this<Player> {
  public:
    Player(boost::asio::io_context& io, std::uint16_t port, int index, int wordCount,
           Totals& totals)
        : ws_(io), port_(port), index_(index), wordCount_(wordCount), totals_(totals) {}

    void start() {
        auto self = shared_from_this();
        beast::get_lowest_layer(ws_).async_connect(
            tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_),
            [self](beast::error_code ec) {
                if (ec) return self->fail();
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
        if (packet->enginePacketType == wordsky::net::EnginePacketType::Open) return login();
        if (packet->enginePacketType == wordsky::net::EnginePacketType::Ping) return send("3");
        auto event = wordsky::net::eventOf(*packet);
        if (!event) return;
        if (event->name == "loginResponse") {
            ++totals_.events;
            send(emitText("newUserPopup",
                          {{"username", "loadplayer" + std::to_string(index_)}, {"gender", "1"}}));
            send(emitText("changeTargetLanguage", {{"targetLanguage", "1"}}));
            totals_.events += 2;
            return round();
        }
        if (event->name == "myTPandRuby") {
            totals_.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt_).count());
            ++totals_.events;
            if (++rounds_ < kRoundsPerClient) return round();
            done_ = true;
            ++totals_.finished;
            ws_.async_close(websocket::close_code::normal,
                            [self = shared_from_this()](beast::error_code) {});
        }
    }

    void login() {
        send(emitText("login", {{"deviceID", "load-device-" + std::to_string(index_) + "-" +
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

    void round() {
        int word = (index_ * 7 + rounds_ * 13) % wordCount_;
        const char* answer = rounds_ % 4 == 3 ? "iClickedSingleFalse" : "iClickedSingleTrue";
        sentAt_ = Clock::now();
        send(emitText(answer, {{"kelime_id", std::to_string(word)}}));
        send(emitText("getTPandRuby", json::object()));
        totals_.events += 2;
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
        ++totals_.failed;
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    std::uint16_t port_;
    int index_;
    int wordCount_;
    Totals& totals_;
    int rounds_ = 0;
    bool done_ = false;
    Clock::time_point sentAt_;
};

void BM_ServerLoad(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    auto folder =
        std::filesystem::temp_directory_path() / ("wsk-load-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    wordsky::server::ServerSettings settings;
    settings.port = 0;
    settings.databasePath = folder / "load.sqlite";
    settings.contentDir = folder;
    // Every simulated player comes from loopback.
    settings.maxConnectionsPerAddress = kClients + 16;
    // and answers as fast as its round trips allow, faster than a person does.
    settings.messageRate = 10000;
    auto words = wordsky::server::loadWordCatalog(WORDSKY_RESOURCES_DIR);
    const int wordCount = std::max<int>(1, static_cast<int>(words.words().size()));

    wordsky::server::WordskyServer server(settings, std::move(words));
    server.start();
    std::thread serverThread([&] { server.run(); });

    Totals totals;
    for (auto _ : state) {
        boost::asio::io_context io;
        auto begin = Clock::now();
        for (int i = 0; i < kClients; ++i) {
            std::make_shared<Player>(io, server.port(),
                                     i + kClients * static_cast<int>(state.iterations()), wordCount,
                                     totals)
                ->start();
        }
        io.run();
        double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        state.counters["events_per_second"] = static_cast<double>(totals.events) / seconds;
    }
    server.stop();
    serverThread.join();
    std::filesystem::remove_all(folder);

    std::sort(totals.latenciesMs.begin(), totals.latenciesMs.end());
    auto percentile = [&](double p) {
        if (totals.latenciesMs.empty()) return 0.0;
        return totals.latenciesMs[static_cast<std::size_t>(
            p * static_cast<double>(totals.latenciesMs.size() - 1))];
    };
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["clients_finished"] = totals.finished;
    state.counters["clients_failed"] = totals.failed;
    if (totals.failed > 0) state.SkipWithError("some simulated clients failed");
}

BENCHMARK(BM_ServerLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
