/*
 * Puts players into a running duel over real client connections and gives tests a direct way into
 * the database. The usual path is newPlayer for both sides, matchInQueue, openDuelScreen on each,
 * then waitForStart, which takes the countdown events off a client in order. Helpers that miss an
 * expected event throw, since they return values and gtest's fatal assertions need a void
 * function. ScriptedPlayer instead reads its client on its own thread from construction on,
 * sharing its record with the test under a mutex.
 */
#include "duel_support.h"

#include <sqlite3.h>

#include <stdexcept>

#include "server/store/database.h"

namespace wordsky::server::testing {

using nlohmann::json;

ServerSettings fastDuelSettings() {
    ServerSettings s;
    s.duelTickSeconds = 0.02;
    // Lengths in ticks stretch with duelTickSeconds: here a word lasts 25 * 0.02 = 0.5 s and the
    // wait for a lost player 250 * 0.02 = 5 s. A test that sets the tick to 0.05 gets 12.5 s for
    // the same wait. The bot delay and invite timeout are in seconds and do not follow.
    s.duelLengthTicks = 40;
    s.wordTimeTicks = 25;
    s.reconnectWaitTicks = 250;
    s.botDelaySeconds = 0.1;
    s.inviteTimeoutSeconds = 60;
    return s;
}

DuelPlayer newPlayer(ServerFixture& server, const std::string& device,
                     const std::string& nickname) {
    DuelPlayer p;
    // The device is kept because later logins use it, not the id, to come back as the same player.
    p.device = device;
    p.nickname = nickname;
    p.client = std::make_unique<TestClient>(server.sessionUrl());
    p.id = p.client->registerGuest(device, nickname);
    return p;
}

void DuelPlayer::reconnect(ServerFixture& server) {
    // Closing first leaves a gap without a connection. The old TestClient is destroyed here, so no
    // reference to it, such as the one a ScriptedPlayer holds, may be used afterwards.
    client.reset();
    client = std::make_unique<TestClient>(server.sessionUrl());
    client->loginGuest(device);
}

void DuelPlayer::freshConnection(ServerFixture& server) {
    auto next = std::make_unique<TestClient>(server.sessionUrl());
    next->loginGuest(device);
    // The old client is destroyed by this assignment, after the new login. If the login throws,
    // the player keeps the old connection.
    client = std::move(next);
}

void openDuelScreen(TestClient& client) {
    // No reply is awaited here, so an answer to the profile request is left for the caller to
    // take.
    client.emit("userProfile");
    client.emit("imReady3");
}

std::pair<json, json> matchInQueue(DuelPlayer& first, DuelPlayer& second) {
    first->emit("multiplayerSirayaEkle");
    // Without this round trip the two joins, sent on separate connections, could arrive in either
    // order, and tests count on `first` being player 1.
    first->sync();  // queued before the second comes
    second->emit("multiplayerSirayaEkle");
    auto a = first->waitFor("gameStart");
    auto b = second->waitFor("gameStart");
    if (!a || !b) throw std::runtime_error("no gameStart");
    return {*a, *b};
}

json waitForStart(TestClient& client) {
    // Waiting for each step in turn makes the error name the one that is missing, such as "no
    // go2".
    for (const char* step : {"go3", "go2", "go1", "go"}) {
        if (!client.waitFor(step)) throw std::runtime_error(std::string("no ") + step);
    }
    auto start = client.waitFor("start");
    if (!start) throw std::runtime_error("no start");
    return *start;
}

namespace {

sqlite3* openFile(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // Without the create flag a wrong path fails here instead of making an empty database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    // The running server may hold a lock on the file, so statements wait up to 5 seconds for it
    // before they fail as busy. The caller has to close the handle.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

}  // namespace

void writeDatabase(const std::filesystem::path& file, const std::string& sql) {
    // A server location is not a file that SQLite can open, so the statement goes through the
    // project's own Database class.
    if (Database::isServerLocation(file.string())) {
        Database db(file);
        db.execFixed(sql);
        return;
    }
    sqlite3* db = openFile(file);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The text is copied before SQLite's buffer is freed, and a null error becomes an empty string
    // because std::string cannot be built from null. Throwing waits until the handle is closed.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite: " + message);
}

// Gives the first column of the first row as an integer. For a file, -1 means that the statement
// did not compile or gave no row, so a query whose real result may be -1 cannot be told apart.
std::int64_t readDatabase(const std::filesystem::path& file, const std::string& sql) {
    if (Database::isServerLocation(file.string())) return countFromOutside(file, sql);
    sqlite3* db = openFile(file);
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// ---------------------------------------------------------------------------------------------

ScriptedPlayer::ScriptedPlayer(TestClient& client, Pick pick, std::chrono::milliseconds thinking)
    : client_(client), pick_(std::move(pick)), thinking_(thinking) {
    // Started in the constructor's body, when every member is built, because run() uses the mutex
    // and the event list at once.
    thread_ = std::thread([this] { run(); });
}

// The join is required, as destroying a running std::thread ends the process. It can take one 50
// ms wait plus the thinking time, and the client must outlive this object.
ScriptedPlayer::~ScriptedPlayer() {
    stop_ = true;
    thread_.join();
}

void ScriptedPlayer::run() {
    // Events not named here are never recorded, so count() gives 0 for them even if the server
    // sent them. Add a name before testing for it.
    static const std::vector<std::string> kWatched = {"go3",
                                                      "go2",
                                                      "go1",
                                                      "go",
                                                      "start",
                                                      "newWord",
                                                      "earnSuccessWord",
                                                      "earnFailWord",
                                                      "earnTimeoutWord",
                                                      "nowScore",
                                                      "timeLeft",
                                                      "gamePause",
                                                      "gameResume",
                                                      "opponentWaitingCountdown",
                                                      "takeEmoji",
                                                      "OzelGuc_EkranKarartma",
                                                      "OzelGuc_KelimeBuz",
                                                      "OzelGuc_SureUzat",
                                                      "gameOver"};
    while (!stop_) {
        // The short timeout lets the loop look at stop_ again when no event comes.
        auto event = client_.waitForAny(kWatched, std::chrono::milliseconds(50));
        if (!event) continue;
        const json data = event->data.value_or(json::object());
        {
            // The lock covers the record alone; holding it through the thinking time would block a
            // test that reads the events.
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(*event);
            if (event->name == "gameOver") gameOver_ = data;
        }
        if (event->name == "gameOver") return;
        if (event->name == "start" || event->name == "newWord") {
            if (thinking_.count() > 0) std::this_thread::sleep_for(thinking_);
            // An empty pick sends nothing, and play goes on when the server's "earnTimeoutWord"
            // arrives.
            if (auto word = pick_(data))
                client_.emit("iClicked", {{"word", std::to_string(*word)}});
        } else if (event->name.rfind("earn", 0) == 0) {
            // The prefix covers all three verdicts: success, fail and timeout. Each must be
            // answered, or this side would not report ready for another word.
            client_.emit("imReadyForNewWord");
        }
    }
}

std::optional<json> ScriptedPlayer::gameOver(std::chrono::milliseconds timeout) {
    // The outcome of the wait is not needed: the value is read again under the lock and is still
    // empty after a timeout. It is copied, not taken, so repeated calls give the same answer.
    waitUntil(
        [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            return gameOver_.has_value();
        },
        timeout);
    std::lock_guard<std::mutex> lock(mutex_);
    return gameOver_;
}

std::vector<std::string> ScriptedPlayer::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    for (const auto& e : events_) names.push_back(e.name);
    return names;
}

int ScriptedPlayer::count(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& e : events_) n += e.name == name;
    return n;
}

json ScriptedPlayer::last(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
        // An event without data gives an empty object, which keeps it distinct from the null for
        // an event that never came.
        if (it->name == name) return it->data.value_or(json::object());
    }
    return nullptr;
}

std::vector<int> ScriptedPlayer::timeLeftValues() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> values;
    for (const auto& e : events_) {
        // The time arrives as text, so "38" is parsed to 38; an event without data would break
        // this read.
        if (e.name == "timeLeft") values.push_back(std::stoi((*e.data)["time"].get<std::string>()));
    }
    return values;
}

std::optional<int> pickRight(const json& words) {
    // The duel's payloads carry the right word under "word1", as a number, while the answer goes
    // back as text.
    return words["word1"].get<int>();
}

std::optional<int> pickWrong(const json& words) {
    return words["word2"].get<int>();
}

std::optional<int> pickNothing(const json&) {
    return std::nullopt;
}

}  // namespace wordsky::server::testing
