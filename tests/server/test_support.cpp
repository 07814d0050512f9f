/*
 * Runs a real server inside the test process and talks to it over loopback, so tests see what a
 * client would see. A fixture prepares a folder, a database and settings, then starts the server
 * on its own thread; a test client connects to the address it reports. Incoming frames are stored
 * under a mutex and a condition variable wakes the waiting test. Beside them are a fixed word
 * catalog, a log capture shared by the whole process, row counts read directly from the database,
 * a client that sends without reading, and blocking HTTP requests.
 */
#include "test_support.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "net/packet.h"
#include "server/store/database.h"

namespace wordsky::server::testing {

using nlohmann::json;

// An unset variable gives an empty string, which makes the fixtures use an SQLite file.
std::string testDatabaseServer() {
    const char* url = std::getenv("WORDSKY_TEST_POSTGRES");
    return url ? url : "";
}

std::filesystem::path freshTestDatabase(const std::filesystem::path& folder) {
    std::string server = testDatabaseServer();
    if (server.empty()) return folder / "server.sqlite";
    // Parallel test processes share the one server: each fixture takes a schema named after
    // its process and its own count.
    static int count = 0;
    // The second fixture of process 4711 gets the schema "t4711_2".
    std::string schema =
        "t" + std::to_string(static_cast<long>(::getpid())) + "_" + std::to_string(++count);
    {
        Database db(server);
        // An earlier process with the same id may have left a schema of this name, so it is
        // dropped first. The name consists of digits, a "t" and an underscore, and can be joined
        // into the statement without quoting.
        db.execFixed("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
    }
    // The location itself carries the schema: %3D is an encoded "=", so a connection opened with
    // it gets search_path set and finds its tables there. The first parameter needs "?", a later
    // one "&".
    return server + (server.find('?') == std::string::npos ? "?" : "&") +
           "options=-csearch_path%3D" + schema;
}

// Returns the first column of the first row, or -1 when the query fails or has no row, so that a
// failure is not mistaken for a count of 0.
std::int64_t countFromOutside(const std::filesystem::path& file, const std::string& sql,
                              const std::vector<std::int64_t>& params) {
    if (Database::isServerLocation(file.string())) {
        try {
            Database db(file);
            Statement s = db.prepare(sql);
            for (std::size_t i = 0; i < params.size(); ++i) {
                // Parameters are numbered from 1 in SQL, while the vector counts from 0.
                s.bind(static_cast<int>(i + 1), params[i]);
            }
            return s.step() ? s.columnInt(0) : -1;
        } catch (const std::exception&) {
            return -1;
        }
    }
    sqlite3* db = nullptr;
    // The result is not looked at here: after a failed open the prepare below fails too and the
    // count stays -1.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::int64_t count = -1;
    bool ready = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ready && i < params.size(); ++i) {
        ready = sqlite3_bind_int64(stmt, static_cast<int>(i + 1), params[i]) == SQLITE_OK;
    }
    if (ready && sqlite3_step(stmt) == SQLITE_ROW) count = sqlite3_column_int64(stmt, 0);
    // The statement has to be finalized before the close, since SQLite refuses to close a
    // connection that still has one. Finalizing null does nothing, so a failed prepare needs no
    // branch.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

// Tests write word, episode and category numbers out by hand, so a change to these formulas
// changes the results they expect.
WordCatalog testCatalog() {
    WordCatalog c;
    const char* names[] = {"ALL WORDS", "ANIMALS", "FOOD", "A1 LEVEL", "A2 LEVEL", "BONUS"};
    for (int i = 0; i < 6; ++i) c.addCategory({i, names[i]});
    // The index is the episode and the value its category: episodes 1 to 3 are in category 1,
    // episode 9 in category 5.
    const int episodeCategory[] = {0, 1, 1, 1, 2, 2, 3, 3, 4, 5};
    for (int e = 0; e < 10; ++e) c.addEpisode({e, episodeCategory[e]});
    for (int w = 0; w < 12; ++w) {
        WordCatalog::Word word;
        word.id = w;
        // Gives 1 to 5 in turn, so word 4 is in category 5 and word 5 in category 1. No word is
        // put into category 0.
        word.categoryId = 1 + w % 5;
        for (int l = 0; l < kLanguageCount; ++l)
            word.names[static_cast<std::size_t>(l)] =
                "w" + std::to_string(w) + "_" + std::to_string(l);
        // Replaces the generic names of the first two languages: word 3 is "word3", "kelime3",
        // then "w3_2" and so on.
        word.names[0] = "word" + std::to_string(w);
        word.names[1] = "kelime" + std::to_string(w);
        c.addWord(std::move(word));
    }
    for (int e = 0; e < 10; ++e) {
        std::vector<int> list;
        // Episode 1 has words 3, 4, 5, 6 and episode 3 has 9, 10, 11, 0. Neighbouring episodes
        // share one word, and episode 4 repeats the words of episode 0.
        for (int k = 0; k < 4; ++k) list.push_back((3 * e + k) % 12);
        c.addEpisodeWords({e, list});
    }
    return c;
}

// ---------------------------------------------------------------------------------------------

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<std::string> lines() {
        // This is the mutex base_sink holds while it calls sink_it_, so the copy is not taken in
        // the middle of an append.
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Only the message text is kept, without time or level. It is copied because the payload
        // is a view that ends with the call. The mutex is already held here and must not be locked
        // again.
        lines_.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

  private:
    std::vector<std::string> lines_;
};

namespace {

// The logger's sink list is not safe to change while other threads log, and servers and
// clients of earlier tests may still be logging; so one capture sink is installed before
// main() runs and each capture reads the lines logged since it began.
std::shared_ptr<LogCapture::Sink> captureSink() {
    // The static is initialised once, however often this is called, so the logger gets a single
    // capture sink and no line is stored twice.
    static const std::shared_ptr<LogCapture::Sink> sink = [] {
        auto s = std::make_shared<LogCapture::Sink>();
        spdlog::default_logger()->sinks().push_back(s);
        return s;
    }();
    return sink;
}
const bool kCaptureInstalled = (captureSink(), true);

}  // namespace

// Remembers how many lines were there before. The list only grows, so this index stays valid and
// captures can overlap without disturbing one another.
LogCapture::LogCapture() : sink_(captureSink()), start_(sink_->lines().size()) {
    (void)kCaptureInstalled;
}

LogCapture::~LogCapture() = default;

std::vector<std::string> LogCapture::linesWith(const std::string& needle) const {
    std::vector<std::string> out;
    for (auto& line : linesSince(0)) {
        if (line.find(needle) != std::string::npos) out.push_back(line);
    }
    return out;
}

std::size_t suppressedIn(const std::string& line) {
    auto at = line.find("suppressed=");
    // "suppressed=" is 11 characters long, and std::stoul stops at the first character that is not
    // a digit. A line without the field stands for itself alone and gives 0.
    return at == std::string::npos ? 0 : std::stoul(line.substr(at + 11));
}

// Counts events and not lines: one line with suppressed=3 and one without the field make 4 + 1 =
// 5.
std::size_t accountedFor(const LogCapture& log, const std::string& needle) {
    std::size_t total = 0;
    for (const auto& line : log.linesWith(needle)) total += 1 + suppressedIn(line);
    return total;
}

std::size_t LogCapture::lineCount() const {
    return sink_->lines().size() - start_;
}

std::vector<std::string> LogCapture::linesSince(std::size_t mark) const {
    auto lines = sink_->lines();
    // The mark counts from the start of this capture, as lineCount() does. A mark beyond the end
    // is cut back and gives an empty list.
    const std::size_t from = std::min(start_ + mark, lines.size());
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}

// ---------------------------------------------------------------------------------------------

ServerFixture::ServerFixture(std::filesystem::path folder, ServerSettings base)
    : folder_(std::move(folder)), settings_(std::move(base)) {
    // Clears what an aborted run may have left under the same name. The settings below replace
    // those in the given base, so a test cannot choose its own port or folders through it.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "content");
    // With port 0 the system picks a free one; start() asks the server which it got.
    settings_.port = 0;
    settings_.bindAddress = "127.0.0.1";
    settings_.databasePath = freshTestDatabase(folder_);
    settings_.contentDir = folder_ / "content";
    settings_.resourcesDir = folder_ / "resources";
    // The shipped store catalog, which a test may overwrite before start().
    std::filesystem::create_directories(settings_.resourcesDir);
    std::filesystem::copy(std::filesystem::path(WORDSKY_RESOURCES_DIR) / "Economy",
                          settings_.resourcesDir / "Economy",
                          std::filesystem::copy_options::recursive);
}

ServerFixture::~ServerFixture() {
    // The server has to be gone before its folder is deleted. The removal takes an error code
    // because an exception must not leave a destructor.
    stop();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void ServerFixture::start() {
    server_ = std::make_unique<WordskyServer>(settings_, testCatalog());
    // Called on the test's thread, so a refused setting throws to the caller. The port is also
    // known before run() occupies the new thread.
    server_->start();
    port_ = server_->port();
    thread_ = std::thread([this] { server_->run(); });
}

void ServerFixture::stop() {
    // Lets the destructor follow a test that stopped the server itself or never started it.
    if (!server_) return;
    server_->stop();
    // The thread is still inside run() on this object, so it has to end before the server is
    // destroyed.
    thread_.join();
    server_.reset();
}

// The database and settings stay, but the port may differ afterwards, so clients need a new
// sessionUrl().
void ServerFixture::restart() {
    stop();
    start();
}

std::string ServerFixture::sessionUrl(int revision) const {
    return "ws://127.0.0.1:" + std::to_string(port_) +
           "/socket.io/?EIO=" + std::to_string(revision) + "&transport=websocket";
}

// ---------------------------------------------------------------------------------------------

TestClient::TestClient(const std::string& url, bool answerPings) : answerPings_(answerPings) {
    net::TransportHandlers handlers;
    handlers.onMessage = [this](const std::string& text) { onMessage(text); };
    handlers.onClose = [this](const net::CloseInfo&) {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    };
    // Set before connecting, so that the first frames already find their handler.
    transport_.setHandlers(std::move(handlers));
    transport_.connect(url);
}

TestClient::~TestClient() {
    transport_.close();
}

// Each frame is kept as text, and also as an event if it decodes to one. Text that does not decode
// is still found by waitForFrame.
void TestClient::onMessage(const std::string& text) {
    auto packet = net::decode(text);
    // A client built with answerPings off stays silent here, which lets a test watch how the
    // server treats a dead connection.
    if (packet && packet->enginePacketType == net::EnginePacketType::Ping && answerPings_) {
        transport_.send(net::encode(net::makePongPacket()));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(text);
    if (packet) {
        if (auto event = net::eventOf(*packet)) events_.push_back(std::move(*event));
    }
    changed_.notify_all();
}

void TestClient::emit(const std::string& name, const json& data) {
    transport_.send(net::encode(net::makeEvent(name, data)));
}

void TestClient::sendRaw(const std::string& frame) {
    transport_.send(frame);
}

// Takes the oldest event of that name and leaves the others queued, so a test may wait for events
// in another order than they came. It returns nothing on timeout, and an empty object for an event
// without data.
std::optional<json> TestClient::waitFor(const std::string& name,
                                        std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<json> found;
    // The condition is tried before waiting, so an event that is already queued returns at once.
    // It also removes what it finds, under the same lock.
    changed_.wait_for(lock, timeout, [&] {
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (it->name == name) {
                found = it->data.value_or(json::object());
                events_.erase(it);
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<net::SocketIOEvent> TestClient::waitForAny(const std::vector<std::string>& names,
                                                         std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<net::SocketIOEvent> found;
    changed_.wait_for(lock, timeout, [&] {
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            // The queue decides, not the list of names: the event that arrived first wins.
            if (std::find(names.begin(), names.end(), it->name) != names.end()) {
                found = std::move(*it);
                if (!found->data) found->data = json::object();
                events_.erase(it);
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<net::SocketIOEvent> TestClient::takeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<net::SocketIOEvent> all(events_.begin(), events_.end());
    events_.clear();
    return all;
}

// A round trip used as a barrier: provided the server handles a connection's events in order, what
// was sent before has been dealt with on return. A timeout gives an empty string.
std::string TestClient::sync() {
    emit("checkConnection");
    auto answer = waitFor("checkConnectionResponse");
    return answer ? (*answer)["response"].get<std::string>() : std::string();
}

// Neither waits nor removes. To show that something did not come, call it after sync() or another
// reply.
bool TestClient::hasQueued(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& e : events_) {
        if (e.name == name) return true;
    }
    return false;
}

std::optional<std::string> TestClient::waitForFrame(const std::string& prefix,
                                                    std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, timeout, [&] {
        for (const auto& f : frames_) {
            // True only when the frame begins with the prefix. Frames are not removed, so a second
            // call with the same prefix returns the same frame.
            if (f.rfind(prefix, 0) == 0) {
                found = f;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool TestClient::waitClosed(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closed_; });
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tried at least once, even with a timeout of zero, and then about every 10
    // ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// An empty account id describes a guest, whose username and underage fields are empty too. Numbers
// and flags are sent as strings.
json loginPayload(const std::string& deviceId, const std::string& version,
                  const std::string& target, const std::string& accountId) {
    return {{"deviceID", deviceId},
            {"applicationVersion", version},
            {"id", accountId},
            {"google_or_apple", "GOOGLE"},
            {"username", accountId.empty() ? "" : "Player " + accountId},
            {"underage", accountId.empty() ? "" : "False"},
            {"nativeLanguage", "0"},
            {"targetLanguage", target},
            {"country_code", "None"},
            {"state", "None"},
            {"ip", "None"}};
}

json TestClient::loginGuest(const std::string& deviceId, const std::string& version,
                            const std::string& target) {
    emit("login", loginPayload(deviceId, version, target));
    return waitFor("loginResponse").value_or(json::object());
}

// The login has to come first, as the later events belong to its session. The id is taken from the
// login reply and is empty if none came.
std::string TestClient::registerGuest(const std::string& deviceId, const std::string& nickname) {
    json reply = loginGuest(deviceId);
    emit("newUserPopup", {{"username", nickname}, {"gender", "1"}});
    emit("changeTargetLanguage", {{"targetLanguage", "1"}});
    sync();
    return reply.value("userID", "");
}

// Stars are earned by mistakes left out: 2 stars send one wrong answer, 3 stars none. Two right
// answers for each of the four words follow. Nothing is waited for, so call sync() before checking
// results.
void TestClient::winEpisode(int episode, int star) {
    const WordCatalog catalog = testCatalog();
    const auto& words = catalog.episodeWords().at(static_cast<std::size_t>(episode)).words;
    for (int wrong = 0; wrong < 3 - star; ++wrong)
        emit("iClickedSingleFalse", {{"kelime_id", std::to_string(words.front())}});
    for (int word : words) {
        for (int right = 0; right < 2; ++right)
            emit("iClickedSingleTrue", {{"kelime_id", std::to_string(word)}});
    }
    emit("episodeComplete",
         {{"episodeID", std::to_string(episode)}, {"star", std::to_string(star)}});
}

// Lets a test encode a frame once and send it many times through sendRaw() or a Flooder.
std::string eventFrame(const std::string& name, const json& data) {
    return net::encode(net::makeEvent(name, data));
}

struct Flooder::Stream {
    // Declared before the stream, which is built on it and has to be destroyed first.
    boost::asio::io_context io;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws{io};
};

Flooder::Flooder(std::uint16_t port, int revision) : stream_(std::make_unique<Stream>()) {
    using boost::asio::ip::tcp;
    auto& socket = boost::beast::get_lowest_layer(stream_->ws).socket();
    socket.open(tcp::v4());
    // Set between open and connect, because the receive window is agreed when the connection is
    // made. The Flooder never reads, so with a small buffer the server's replies soon pile up on
    // the server's side.
    socket.set_option(boost::asio::socket_base::receive_buffer_size(4096));
    socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    stream_->ws.handshake("127.0.0.1",
                          "/socket.io/?EIO=" + std::to_string(revision) + "&transport=websocket");
    stream_->ws.text(true);
}

// Defined here, where Stream is complete, because the unique_ptr has to delete it.
Flooder::~Flooder() = default;

// Each write blocks while the connection takes no more data. The result is the number of frames
// handed over before the first error, which does not mean the server processed them.
std::size_t Flooder::send(const std::string& frame, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        boost::beast::error_code ec;
        stream_->ws.write(boost::asio::buffer(frame), ec);
        if (ec) return i;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------

HttpResult httpRequest(std::uint16_t port, const std::string& method, const std::string& target,
                       const std::string& body, const std::string& contentType) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> request{http::string_to_verb(method), target, 11};
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, contentType);
    request.body() = body;
    // Sets the Content-Length from the body, so it has to come after the body is assigned.
    request.prepare_payload();
    beast::error_code ec;
    // A write error is not final: a server may refuse a large body and answer before reading it
    // all. The read below overwrites the error code and decides.
    http::write(stream, request, ec);
    HttpResult result;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raises the parser's default limit, which would cut off a large download.
    parser.body_limit(64 * 1024 * 1024);
    http::read(stream, buffer, parser, ec);
    // Without a complete header there is nothing to report. If only the body broke off, the status
    // and the part received are still returned.
    if (ec && !parser.is_header_done()) return result;
    result.status = static_cast<int>(parser.get().result_int());
    result.body = parser.get().body();
    result.contentType = std::string(parser.get()[http::field::content_type]);
    return result;
}

// Sends the bytes exactly as given, so a test can use requests an HTTP library would not build.
int rawHttpStatus(std::uint16_t port, const std::string& rawRequest) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    beast::error_code ec;
    boost::asio::write(stream, boost::asio::buffer(rawRequest), ec);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response, ec);
    // A new response object already says 200, so a failed read would look like success; that case
    // is returned as 0.
    return ec && response.result_int() == 200 ? 0 : static_cast<int>(response.result_int());
}

}  // namespace wordsky::server::testing
