// One unit of work per event or timer: the database writes commit before any reply or push
// leaves, and a unit that fails (a thrown error, a commit refused by a full disk) leaves no
// trace: nothing sent, nothing stored, the connection as it was, one log line.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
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
        settings.resourcesDir = WORDSKY_RESOURCES_DIR;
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
        server->commitBatch();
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

TEST_F(GuardedWorkTest, ALoginWhoseCommitFailsIsToldNotSavedNotBoundAndItsIdIsNotReused) {
    Client failed = open();
    LogCapture log;
    disk.setFull(true);
    login(failed, "device-unlucky");
    disk.setFull(false);
    // Only the failure answer: no id, no balance, nothing the rolled-back login had sent.
    ASSERT_EQ(failed.inbox->size(), 1u);
    EXPECT_EQ(failed.inbox->front().first, "loginResponse");
    EXPECT_EQ(failed.inbox->front().second, (json{{"response", "notSaved"}}));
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

TEST_F(GuardedWorkTest,
       AWriteTheDiskRefusesIsAnsweredAsNotSavedNeverAsASuccessAndWorksOnceItIsBack) {
    struct Fault {
        const char* what;
        void (FaultyDisk::*set)(bool);
    } faults[] = {{"full disk", &FaultyDisk::setFull},
                  {"read-only file system", &FaultyDisk::setReadOnly}};
    struct Case {
        const char* event;
        json data;
        const char* reply;
        const char* stored;  ///< what the write changes, read from outside
        bool toldNotSaved;   ///< the reply has a failure form; else nothing is answered
        bool answered;       ///< the reply also comes when the write is stored
    } cases[] = {
        {"addVisionForAdd", json::object(), "visionEnergy",
         "SELECT vision_energy FROM players WHERE id = ?1", false, true},
        {"promoCode",
         {{"code", "WORDSKY-TP"}},
         "promoCode",
         "SELECT tp FROM players WHERE id = ?1",
         true,
         true},
        {"karakterSatinal",
         {{"characterName", "Fox"}},
         "karakterSatinalResponse",
         "SELECT COUNT(*) FROM player_characters WHERE player_id = ?1",
         true,
         true},
        {"newUserPopup",
         {{"gender", "1"}},  // with a nickname of the case's own
         "loginResponse",
         "SELECT COUNT(*) FROM players WHERE id = ?1 AND nickname_key IS NOT NULL",
         true,
         false},
        {"magazaSatinAl",
         {{"birim", "ruby"}, {"urun", "1"}},  // a brown egg: 25 rubies, at most 24 back
         "magazaSatinAlResponse",
         "SELECT ruby FROM players WHERE id = ?1",
         true,
         true},
    };
    const auto file = folder / "server.sqlite";
    int n = 0;
    for (const Fault& fault : faults) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(fault.what) + ": " + k.event);
            Client c = open();
            login(c, "device-fault-" + std::to_string(n++));
            const std::int64_t player = *c.session->playerId();
            server->dispatch(c.id(), "promoCode", {{"code", "WORDSKY-RUBY"}});  // pays for Fox
            json data = k.data;
            if (std::string(k.event) == "newUserPopup")
                data["username"] = "Faulty" + std::to_string(n);
            const std::int64_t before = countFromOutside(file, k.stored, {player});
            c.inbox->clear();
            LogCapture log;
            (disk.*fault.set)(true);
            server->dispatch(c.id(), k.event, data);
            (disk.*fault.set)(false);
            if (k.toldNotSaved) {
                ASSERT_TRUE(c.got(k.reply));
                EXPECT_EQ(c.last(k.reply)["response"], "notSaved");
                if (std::string(k.event) == "magazaSatinAl") {
                    EXPECT_EQ(c.last(k.reply)["birim"], "ruby") << "the popup of the currency";
                }
                c.inbox->clear();
            } else {
                EXPECT_FALSE(c.got(k.reply));
            }
            EXPECT_EQ(countFromOutside(file, k.stored, {player}), before);
            EXPECT_EQ(log.linesWith("event_failed").size(), 1u);

            server->dispatch(c.id(), k.event, data);
            ASSERT_EQ(c.got(k.reply), k.answered);
            if (k.answered && k.toldNotSaved) {
                EXPECT_EQ(c.last(k.reply)["response"], "true");
            }
            EXPECT_NE(countFromOutside(file, k.stored, {player}), before);
        }
    }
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

// The units of one turn of the event loop share one commit, each in a savepoint of its own.
class BatchedWorkTest : public GuardedWorkTest {
  protected:
    std::int64_t storedTp(std::int64_t player) {
        return countFromOutside(folder / "server.sqlite",
                                "SELECT tp FROM players WHERE id = " + std::to_string(player));
    }
    /// Runs `turn` as handlers of one turn of the loop, then the loop until it is idle.
    void inOneTurn(const std::vector<std::function<void()>>& turn) {
        io.restart();
        for (const auto& handler : turn) boost::asio::post(io, handler);
        io.run();
    }
};

TEST_F(BatchedWorkTest, AFailingUnitUndoesOnlyItselfAndTheOthersAreAnsweredAfterTheCommit) {
    Client a = open();
    Client b = open();
    login(a, "device-a");
    login(b, "device-b");
    const std::int64_t playerA = *a.session->playerId();
    const std::int64_t playerB = *b.session->playerId();
    a.inbox->clear();
    b.inbox->clear();
    a.storedPlayersOnArrival->clear();

    LogCapture log;
    bool heldUntilTheTurnEnds = false;
    inOneTurn({
        [&] {
            server->runGuarded({"test_a", a.id()}, [&] {
                server->players().addTp(playerA, 30);
                a.session->emit("paid");
            });
        },
        [&] {
            // Stored, told and a flag set, then it fails: all of it is undone, alone.
            server->runGuarded({"test_b", b.id()}, [&] {
                server->players().addTp(playerB, 40);
                b.session->emit("paid");
                b.session->setInBackground(true);
                throw std::runtime_error("the handler tripped");
            });
        },
        [&] { server->dispatch(b.id(), "getTPandRuby", json::object()); },
        [&] {
            // Still the same turn: the kept units are neither stored nor answered yet.
            heldUntilTheTurnEnds = a.inbox->empty() && b.inbox->empty() && storedTp(playerA) == 0;
        },
    });
    EXPECT_TRUE(heldUntilTheTurnEnds);
    ASSERT_TRUE(a.got("paid"));
    EXPECT_EQ(storedTp(playerA), 30);
    EXPECT_FALSE(b.got("paid"));
    EXPECT_FALSE(b.session->inBackground());
    EXPECT_EQ(storedTp(playerB), 0);
    // The event after the failed one in the same turn was answered, from the kept state.
    ASSERT_TRUE(b.got("myTPandRuby"));
    EXPECT_EQ(b.last("myTPandRuby")["tp"], "0");
    std::vector<std::string> lines = log.linesWith("event_failed");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log.linesSince(0));
    EXPECT_NE(lines[0].find("event=test_b"), std::string::npos) << lines[0];
}

TEST_F(BatchedWorkTest, TheRepliesOfATurnLeaveOnlyOnceItsWritesAreCommitted) {
    Client first = open();
    Client second = open();
    inOneTurn({[&] { login(first, "device-one"); }, [&] { login(second, "device-two"); }});
    ASSERT_TRUE(first.got("loginResponse") && second.got("loginResponse"));
    // Both players were in the file, for every reader, when either client heard of them.
    EXPECT_EQ(*first.storedPlayersOnArrival, std::vector<std::int64_t>{2});
    EXPECT_EQ(*second.storedPlayersOnArrival, std::vector<std::int64_t>{2});
    EXPECT_NE(first.last("loginResponse")["userID"], second.last("loginResponse")["userID"]);
}

TEST_F(BatchedWorkTest, ATurnWhoseCommitFailsTellsEachEventItFailedAndUndoesThemAll) {
    Client first = open();
    Client second = open();
    LogCapture log;
    disk.setFull(true);
    inOneTurn({[&] { login(first, "device-one"); }, [&] { login(second, "device-two"); }});
    disk.setFull(false);
    // No success, no id: each connection hears only that its login was not saved.
    for (Client* c : {&first, &second}) {
        ASSERT_EQ(c->inbox->size(), 1u);
        EXPECT_EQ(c->inbox->front().second, (json{{"response", "notSaved"}}));
    }
    EXPECT_FALSE(first.session->playerId());
    EXPECT_FALSE(second.session->playerId());
    // One line for each event of the turn.
    std::vector<std::string> lines = log.linesWith("event_failed");
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(log.linesSince(0));
    EXPECT_NE(lines[0].find("event=login"), std::string::npos) << lines[0];
    EXPECT_TRUE(log.linesWith("login session=").empty());

    // Asked again, both are answered, with ids of their own.
    inOneTurn({[&] { login(first, "device-one"); }, [&] { login(second, "device-two"); }});
    ASSERT_TRUE(first.got("loginResponse") && second.got("loginResponse"));
    EXPECT_NE(first.last("loginResponse")["userID"], second.last("loginResponse")["userID"]);
}

TEST_F(BatchedWorkTest, ASessionThatClosesInTheTurnOfItsEventDoesNotOutliveItsUndo) {
    Client a = open();
    login(a, "device-a");
    // Kept here: once the connection has closed, its session (and a.id()) is gone.
    const std::uint64_t aId = a.id();
    Client b = open();
    LogCapture log;
    disk.setFull(true);
    // b's login (undone with the failed commit) moves nothing; a's connection closes meanwhile.
    inOneTurn(
        {[&] {
             server->runGuarded({"test_flag", a.id()}, [&] { a.session->setInBackground(true); });
         },
         [&] { server->closeSession(a.id()); }, [&] { login(b, "device-b"); }});
    disk.setFull(false);
    EXPECT_EQ(server->session(aId), nullptr);
    EXPECT_FALSE(b.session->playerId());
    EXPECT_EQ(log.linesWith("event_failed").size(), 3u)
        << ::testing::PrintToString(log.linesSince(0));
}

TEST(BackgroundCheckpoint, KeepsTheWalFromGrowingUnderASteadyStreamOfCommits) {
    auto folder = scratchFolder("checkpoint");
    const auto wal = folder / "db.sqlite-wal";
    {
        Database db(folder / "db.sqlite");
        db.execFixed("CREATE TABLE t (x BLOB)");
        const std::string row(1000, 'x');
        // About 10,000 pages in all, ten times what wakes the checkpointer: a WAL that is never
        // started over holds them all, one started over after each pass far fewer (how many
        // depends on how far the writer runs ahead of the pass).
        for (int i = 0; i < 400; ++i) {
            Transaction tx(db);
            for (int r = 0; r < 100; ++r)
                db.prepare("INSERT INTO t VALUES (?1)").bind(1, row).run();
            tx.commit();
        }
        EXPECT_GT(db.backgroundCheckpoints(), 0u);
        EXPECT_LT(std::filesystem::file_size(wal), 6000u * 4096u);
        // What was copied is in the database file itself.
        EXPECT_GT(std::filesystem::file_size(folder / "db.sqlite"), 4000u * 4096u);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace wordsky::server::testing
