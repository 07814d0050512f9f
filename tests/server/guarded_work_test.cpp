// One unit of work per event or timer: the database writes commit before any reply or push
// leaves, and a unit that fails (a thrown error, a commit refused by a full disk) leaves no
// trace: nothing sent, nothing stored, the connection as it was, one log line.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/asio/io_context.hpp>
#include <chrono>

#include "faulty_disk.h"
#include "server/game_server.h"
#include "server/guarded_timer.h"
#include "server/store/database.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

std::filesystem::path scratchFolder(const std::string& name) {
    auto folder =
        std::filesystem::temp_directory_path() / ("wsk-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(Statement, GivingUpAfterTheFirstRowHoldsNoSnapshot) {
    auto folder = scratchFolder("statement");
    {
        Database db(folder / "db.sqlite");
        db.execFixed("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2);");
        {
            auto&& first = db.prepare("SELECT x FROM t ORDER BY x");
            ASSERT_TRUE(first.step());  // one row read, the rest left
        }
        sqlite3* other = nullptr;
        sqlite3_open_v2((folder / "db.sqlite").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
        ASSERT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES (3)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
        // A read left open would keep the connection on its old snapshot (and pin the WAL).
        auto&& count = db.prepare("SELECT COUNT(*) FROM t");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.columnInt(0), 3);
    }
    std::filesystem::remove_all(folder);
}

class GuardedWorkTest : public ::testing::Test {
  protected:
    struct Client {
        Session* session = nullptr;
        /// What reached the connection, with the players the file held when it arrived.
        std::shared_ptr<std::vector<std::pair<std::string, json>>> inbox;
        std::shared_ptr<std::vector<std::int64_t>> storedPlayersOnArrival;
        std::uint64_t id() const { return session->id(); }
        bool got(const std::string& name) const {
            for (const auto& [n, d] : *inbox)
                if (n == name) return true;
            return false;
        }
        json last(const std::string& name) const {
            for (auto it = inbox->rbegin(); it != inbox->rend(); ++it)
                if (it->first == name) return it->second;
            return nullptr;
        }
    };

    std::filesystem::path folder = scratchFolder("guarded");
    FaultyDisk disk;  // before the server, whose database opens through it
    boost::asio::io_context io;
    std::unique_ptr<GameServer> server;

    void SetUp() override {
        ServerSettings settings;
        settings.databasePath = folder / "server.sqlite";
        server = std::make_unique<GameServer>(settings, testCatalog(), io);
    }
    void TearDown() override {
        server.reset();
        std::filesystem::remove_all(folder);
    }

    Client open() {
        Client c;
        c.inbox = std::make_shared<std::vector<std::pair<std::string, json>>>();
        c.storedPlayersOnArrival = std::make_shared<std::vector<std::int64_t>>();
        auto file = folder / "server.sqlite";
        c.session =
            &server->openSession("127.0.0.1", [inbox = c.inbox, stored = c.storedPlayersOnArrival,
                                               file](const std::string& name, const json& data) {
                inbox->emplace_back(name, data);
                stored->push_back(countFromOutside(
                    file, "SELECT COUNT(*) FROM players WHERE account_kind != 'bot'"));
            });
        return c;
    }
    void login(Client& c, const std::string& device) {
        server->dispatch(c.id(), "login", loginPayload(device, "1.2.0", "1"));
    }
    /// Runs the event loop until the timers due now have run.
    void runTimers() {
        io.restart();
        io.run_for(std::chrono::seconds(5));
    }
};

TEST_F(GuardedWorkTest, TheReplyLeavesOnlyOnceItsWriteIsCommitted) {
    Client c = open();
    login(c, "device-first");
    ASSERT_TRUE(c.got("loginResponse"));
    EXPECT_EQ(c.last("loginResponse")["response"], "trueButNew");
    // The new player was already in the file, for every reader, when the client heard of it.
    EXPECT_EQ(*c.storedPlayersOnArrival, std::vector<std::int64_t>{1});
}

TEST_F(GuardedWorkTest, ALoginWhoseCommitFailsIsNotAnsweredNotBoundAndItsIdIsNotReused) {
    Client failed = open();
    LogCapture log;
    disk.setFull(true);
    login(failed, "device-unlucky");
    disk.setFull(false);
    EXPECT_TRUE(failed.inbox->empty());
    EXPECT_FALSE(failed.session->playerId());
    std::vector<std::string> lines = log.linesSince(0);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("event_failed"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("event=login"), std::string::npos) << lines[0];

    // Every id that was told belongs to one device only.
    Client next = open();
    login(next, "device-next");
    login(failed, "device-unlucky");
    ASSERT_TRUE(next.got("loginResponse") && failed.got("loginResponse"));
    EXPECT_NE(next.last("loginResponse")["userID"], failed.last("loginResponse")["userID"]);
    EXPECT_EQ(failed.session->playerId(),
              std::stoll(failed.last("loginResponse")["userID"].get<std::string>()));
}

TEST_F(GuardedWorkTest, ARolledBackEventLeavesItsConnectionAndOthersAsTheyWere) {
    Client first = open();
    login(first, "device-shared");
    std::int64_t player = *first.session->playerId();

    // Moving the player to a second connection (which stores its new target language) fails:
    // the first keeps it.
    Client second = open();
    disk.setFull(true);
    server->dispatch(second.id(), "login", loginPayload("device-shared", "1.2.0", "2"));
    EXPECT_FALSE(second.session->playerId());
    EXPECT_EQ(first.session->playerId(), player);
    EXPECT_EQ(server->sessionOfPlayer(player), first.session);

    // A paid photo whose write fails is neither answered nor remembered.
    first.inbox->clear();
    server->dispatch(first.id(), "usedVisionEnergy", json::object());
    EXPECT_FALSE(first.got("visionEnergy"));
    EXPECT_FALSE(first.session->photoAwaitingShare());
    disk.setFull(false);

    server->dispatch(first.id(), "getVisionEnergy", json::object());
    EXPECT_EQ(first.last("visionEnergy")["energy"], "3");
    server->dispatch(first.id(), "checkConnection", json::object());
    EXPECT_EQ(first.last("checkConnectionResponse")["response"], "true");
}

TEST_F(GuardedWorkTest, TimerWorkRunsAsOneGuardedUnit) {
    Client c = open();
    login(c, "device-timer");
    std::int64_t player = *c.session->playerId();
    GuardedTimer timer(*server, "test_bonus");

    LogCapture log;
    timer.start(std::chrono::milliseconds(0), [&] {
        server->players().addTp(player, 50);
        c.session->emit("bonus");
        throw std::runtime_error("the bot lost its way");
    });
    runTimers();
    EXPECT_FALSE(c.got("bonus"));
    EXPECT_EQ(server->players().find(player)->tp, 0);
    std::vector<std::string> lines = log.linesSince(0);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("timer_failed timer=test_bonus"), std::string::npos) << lines[0];

    timer.start(std::chrono::milliseconds(0), [&] {
        server->players().addTp(player, 50);
        c.session->emit("bonus");
    });
    runTimers();
    EXPECT_TRUE(c.got("bonus"));
    EXPECT_EQ(countFromOutside(folder / "server.sqlite",
                               "SELECT tp FROM players WHERE id = " + std::to_string(player)),
              50);

    // Cancelled or destroyed before it is due, a timer's work never runs.
    bool ran = false;
    timer.start(std::chrono::milliseconds(0), [&] { ran = true; });
    timer.cancel();
    {
        GuardedTimer shortLived(*server, "test_gone");
        shortLived.start(std::chrono::milliseconds(0), [&] { ran = true; });
    }
    runTimers();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace wordsky::server::testing
