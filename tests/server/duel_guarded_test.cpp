// A duel's units of work: the end of a duel whose result cannot be written is told to nobody,
// keeps the duel as it was, and is tried again until the result is stored.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include "faulty_disk.h"
#include "server/duel/duel_hall.h"
#include "server/game_server.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Runs the game server inside the test process, with sessions opened by hand, events dispatched
// directly and the event loop turned by the test, so that the disk can fail at a chosen moment.
// Both tests bring two players into a running duel, fill the disk, provoke a write and check that
// no client heard of its outcome. Then the disk is freed and the same step must succeed exactly
// once. Stored values are read through a separate read-only SQLite connection, which sees
// committed data and not what the server merely holds in memory.
std::int64_t fromOutside(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 if the query cannot be prepared or yields no row, so a failed read cannot pass for
    // one of the expected values 0, 1 or 50.
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        value = sqlite3_column_int64(stmt, 0);
    }
    // The statement goes before the connection, since sqlite3_close refuses to close while a
    // statement is open. Finalizing a null statement is harmless.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

class DuelGuardedTest : public ::testing::Test {
  protected:
    struct Client {
        Session* session = nullptr;
        // Shared, because the session's callback holds its own pointer to the same list: the
        // Client can be returned by value and still see what arrives later.
        std::shared_ptr<std::vector<std::pair<std::string, json>>> inbox =
            std::make_shared<std::vector<std::pair<std::string, json>>>();
        int count(const std::string& name) const {
            int n = 0;
            for (const auto& [event, data] : *inbox) n += event == name;
            return n;
        }
    };

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("wsk-duel-guarded-" + std::to_string(::getpid()));
    FaultyDisk disk;  // before the server, whose database opens through it
    // Members are destroyed in reverse order, so the server, which is built on this loop and on
    // the disk, goes before both.
    boost::asio::io_context io;
    std::unique_ptr<GameServer> server;

    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ServerSettings settings;
        settings.databasePath = folder / "server.sqlite";
        settings.resourcesDir = WORDSKY_RESOURCES_DIR;  // the shared character list
        // Five ticks of 0.01 s make a duel of about 50 ms. The word time of 100 ticks is longer
        // than the whole duel, so no word runs out before the clock does.
        settings.duelTickSeconds = 0.01;
        settings.duelLengthTicks = 5;
        settings.wordTimeTicks = 100;
        server = std::make_unique<GameServer>(settings, testCatalog(), io);
    }
    void TearDown() override {
        server.reset();
        std::filesystem::remove_all(folder);
    }

    Client player(const std::string& device, const std::string& nickname) {
        Client c;
        c.session = &server->openSession(
            "127.0.0.1", [inbox = c.inbox](const std::string& name, const json& data) {
                inbox->emplace_back(name, data);
            });
        server->dispatch(c.session->id(), "login", loginPayload(device, "1.2.0", "1"));
        server->dispatch(c.session->id(), "newUserPopup",
                         {{"username", nickname}, {"gender", "1"}});
        return c;
    }
    /// Runs the event loop until `done` holds, for at most `limit`. The units of the turn the
    /// loop stopped in commit, as they would at the end of that turn.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // A loop that has run out of work stays stopped, and run_for would return at once
            // without this restart.
            io.restart();
            io.run_for(std::chrono::milliseconds(5));
            server->commitBatch();
        }
        return done();
    }
    void runFor(std::chrono::milliseconds span) {
        // The condition never holds, so the loop turns for the whole span.
        runUntil([] { return false; }, span);
    }
};

TEST_F(DuelGuardedTest, AResultThatCannotBeStoredIsToldToNobodyAndStoredOnceTheDiskIsBack) {
    Client a = player("dev-a", "Alpha one");
    Client b = player("dev-b", "Bravo two");
    server->dispatch(a.session->id(), "multiplayerSirayaEkle", json::object());
    server->dispatch(b.session->id(), "multiplayerSirayaEkle", json::object());
    // The second seeker is matched within its own dispatch, so the event is in the inbox before
    // the loop has turned once.
    ASSERT_EQ(a.count("gameStart"), 1);
    server->dispatch(a.session->id(), "imReady3", json::object());
    server->dispatch(b.session->id(), "imReady3", json::object());
    ASSERT_TRUE(runUntil([&] { return a.count("start") == 1; }));

    LogCapture log;
    disk.setFull(true);
    // The clock of five ticks runs out while nothing can be written.
    runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(a.count("gameOver") + b.count("gameOver"), 0);
    // Proves that the end was attempted and failed. Without it, the missing "gameOver" could just
    // mean that the clock had not run out yet.
    EXPECT_FALSE(log.linesWith("timer_failed timer=duel").empty());
    EXPECT_TRUE(log.linesWith("duel_over").empty());
    EXPECT_EQ(server->duels().duelCount(), 1u);
    const auto playerA = std::to_string(*a.session->playerId());
    // Still playing and still found by its player: the failed attempt left the duel in a state
    // from which a later tick can end it.
    EXPECT_EQ(server->duels().duelOf(*a.session->playerId())->phase(), Duel::Phase::Playing);

    disk.setFull(false);
    ASSERT_TRUE(runUntil([&] { return a.count("gameOver") == 1 && b.count("gameOver") == 1; }));
    EXPECT_EQ(log.linesWith("duel_over").size(), 1u);
    // Nobody answered: a draw, stored once for each.
    const auto file = folder / "server.sqlite";
    // A result applied again by a repeated attempt would show here as 2.
    EXPECT_EQ(fromOutside(file, "SELECT duel_draws FROM players WHERE id = " + playerA), 1);
    EXPECT_EQ(fromOutside(file, "SELECT tp FROM players WHERE id = " + playerA), 50);
    EXPECT_EQ(a.inbox->back().first, "gameOver");
    EXPECT_EQ(a.inbox->back().second["player1Winner"], "false");
    EXPECT_EQ(server->duels().duelCount(), 0u);
    // Another five ticks' worth of time, in which an ended duel must not announce itself again.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(a.count("gameOver"), 1);
}

TEST_F(DuelGuardedTest, AJokerWhoseWriteFailsIsNeitherSpentNorRelayed) {
    Client a = player("dev-a", "Alpha one");
    Client b = player("dev-b", "Bravo two");
    const auto file = folder / "server.sqlite";
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Without a WHERE clause both players get one joker, though only a plays it.
        sqlite3_exec(db, "UPDATE players SET joker_buz = 1", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    server->dispatch(a.session->id(), "multiplayerSirayaEkle", json::object());
    server->dispatch(b.session->id(), "multiplayerSirayaEkle", json::object());
    server->dispatch(a.session->id(), "imReady3", json::object());
    server->dispatch(b.session->id(), "imReady3", json::object());
    ASSERT_TRUE(runUntil([&] { return a.count("start") == 1; }));

    // The loop does not turn between the two switches, so the joker's write is the one that meets
    // the full disk, and no tick of the duel does.
    disk.setFull(true);
    server->dispatch(a.session->id(), "OzelGuc_KelimeBuz", json::object());
    disk.setFull(false);
    EXPECT_EQ(b.count("OzelGuc_KelimeBuz"), 0);
    // Not used up: the joker can be played again, and then it is.
    server->dispatch(a.session->id(), "OzelGuc_KelimeBuz", json::object());
    EXPECT_EQ(b.count("OzelGuc_KelimeBuz"), 1);
    // From 1 to 0 by the second attempt. Had the first one marked the joker as used, the second
    // would not have been relayed.
    EXPECT_EQ(fromOutside(file, "SELECT joker_buz FROM players WHERE id = " +
                                    std::to_string(*a.session->playerId())),
              0);
}

}  // namespace
}  // namespace wordsky::server::testing
