#pragma once

#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/beast_websocket_transport.h"
#include "net/socket_io_event.h"
#include "server/settings.h"
#include "server/word_catalog.h"
#include "server/wordsky_server.h"

namespace wordsky::server::testing {

/// A small word database: category 0 "ALL WORDS" (episode 0), 1 "ANIMALS" (episodes 1-3),
/// 2 "FOOD" (4-5), 3 "A1 LEVEL" (6-7), 4 "A2 LEVEL" (8), 5 "BONUS" (9); words 0-11, word i
/// named "word<i>" in English and "kelime<i>" in Turkish. Episode e plays the four words
/// 3e % 12 to 3e % 12 + 3 (the duel draws its rounds from these lists).
WordCatalog testCatalog();

/// The PostgreSQL server the tests run against (WORDSKY_TEST_POSTGRES, a connection URL), or
/// empty for the default: an SQLite file per test.
std::string testDatabaseServer();
/// A new empty database for one fixture: `folder`/server.sqlite, or a schema of its own on the
/// test PostgreSQL server (its URL then names it).
std::filesystem::path freshTestDatabase(const std::filesystem::path& folder);

/// One number read by a connection of its own to the database `file`: what any other reader of
/// the file sees, which in WAL mode is only what has been committed (`file` may be the URL of
/// a PostgreSQL database too). `params` are bound to ?1,
/// ?2 ... in order; -1 when the query fails or gives no row.
std::int64_t countFromOutside(const std::filesystem::path& file, const std::string& sql,
                              const std::vector<std::int64_t>& params = {});

/// Collects the lines written to the default logger while it is installed.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    /// Lines so far that contain `needle`.
    std::vector<std::string> linesWith(const std::string& needle) const;
    std::size_t lineCount() const;
    std::vector<std::string> linesSince(std::size_t mark) const;

    class Sink;

  private:
    std::shared_ptr<Sink> sink_;
    std::size_t start_ = 0;  ///< lines logged before this capture began
};

/// The `suppressed=N` count of a written line (RepeatedLines), 0 without one.
std::size_t suppressedIn(const std::string& line);
/// Lines with `needle` written, plus the ones they say were left out.
std::size_t accountedFor(const LogCapture& log, const std::string& needle);

/// A reference server on a loopback port chosen by the OS, with its own temporary database
/// and content folder and a resources folder holding the shipped store catalog, running its
/// event thread in the background.
class ServerFixture {
  public:
    explicit ServerFixture(std::filesystem::path folder, ServerSettings base = {});
    ~ServerFixture();

    void start();
    /// Stops the server the way SIGTERM does and waits for it.
    void stop();
    /// stop() then start() on the same database.
    void restart();

    std::uint16_t port() const { return port_; }
    /// The running server (between start() and stop()).
    WordskyServer& server() { return *server_; }
    std::string sessionUrl(int revision = 4) const;
    ServerSettings& settings() { return settings_; }
    const ServerSettings& settings() const { return settings_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    ServerSettings settings_;
    std::unique_ptr<WordskyServer> server_;
    std::thread thread_;
    std::uint16_t port_ = 0;
};

/// The client side of a session for tests: the client's WebSocket transport and packet codec,
/// answering server pings like the game does, and a queue of received events.
class TestClient {
  public:
    explicit TestClient(const std::string& url, bool answerPings = true);
    ~TestClient();

    bool connected() const { return transport_.isOpen(); }

    void emit(const std::string& name, const nlohmann::json& data = nlohmann::json::object());
    void sendRaw(const std::string& frame);

    /// Waits for the next event named `name` (earlier ones of other names stay queued) and
    /// returns its data object; nullopt when none arrives in `timeout`.
    std::optional<nlohmann::json> waitFor(
        const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    /// Waits for the first queued event whose name is one of `names` (others stay queued) and
    /// takes it; nullopt when none arrives in `timeout`.
    std::optional<net::SocketIOEvent> waitForAny(
        const std::vector<std::string>& names,
        std::chrono::milliseconds timeout = std::chrono::seconds(5));

    /// Takes every queued event, in the order they came.
    std::vector<net::SocketIOEvent> takeAll();

    /// Asks "checkConnection" and waits for its answer: every event emitted before has been
    /// handled when this returns. Returns the answer ("true"/"false"), empty on time-out.
    std::string sync();

    /// True when an event named `name` is queued (received and not yet taken).
    bool hasQueued(const std::string& name);

    /// Waits for the first raw frame that starts with `prefix`.
    std::optional<std::string> waitForFrame(
        const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    /// Waits until the server has closed the connection.
    bool waitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    /// Guest login with the given device id; returns the loginResponse data.
    nlohmann::json loginGuest(const std::string& deviceId, const std::string& version = "1.2.0",
                              const std::string& target = "1");

    /// A complete player: guest login, nickname, target language. Returns the user id.
    std::string registerGuest(const std::string& deviceId, const std::string& nickname);

    /// Plays episode `episode` of testCatalog() as the game does and claims it won with `star`
    /// hearts left: 3 − `star` wrong answers to its first word, two right answers to each of
    /// its words, then "episodeComplete".
    void winEpisode(int episode, int star);

  private:
    void onMessage(const std::string& text);

    bool answerPings_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<net::SocketIOEvent> events_;
    std::vector<std::string> frames_;
    bool closed_ = false;
    // Last, so that it is destroyed first: its destructor joins the receive thread, which
    // must not deliver into members that are already gone.
    net::BeastWebSocketTransport transport_;
};

/// The text frame of one event, as the client sends it.
std::string eventFrame(const std::string& name,
                       const nlohmann::json& data = nlohmann::json::object());

/// A session client that writes and never reads. Its receive window is small, so the server's
/// answers back up in the server soon.
class Flooder {
  public:
    explicit Flooder(std::uint16_t port, int revision = 4);
    ~Flooder();

    /// Sends `frame` up to `count` times; returns how many were written before the server
    /// ended the connection.
    std::size_t send(const std::string& frame, std::size_t count);

  private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

/// A plain HTTP exchange with the server; returns status and body.
struct HttpResult {
    int status = 0;
    std::string body;
    std::string contentType;
};
HttpResult httpRequest(std::uint16_t port, const std::string& method, const std::string& target,
                       const std::string& body = "",
                       const std::string& contentType = "application/json; charset=UTF-8");

/// Sends `rawRequest` as it stands (headers only, for example) and returns the status of the
/// answer, 0 when none came.
int rawHttpStatus(std::uint16_t port, const std::string& rawRequest);

/// Polls `condition` until it holds or `timeout` passes; true when it held.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// The login payload of the game for a guest.
nlohmann::json loginPayload(const std::string& deviceId, const std::string& version,
                            const std::string& target, const std::string& accountId = "");

}  // namespace wordsky::server::testing
