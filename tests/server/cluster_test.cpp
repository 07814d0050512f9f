/*
 * Runs two server nodes on one PostgreSQL database and one Redis, and checks that the queue,
 * online status, invitations and duels work across them. ScratchRedis starts a Redis process, and
 * ClusterTest gives its URL to both nodes and points the second at the first one's database before
 * starting them. Players then connect to one node each and are driven by scripts or by single
 * events. Two tests stop a node in mid-duel and move its player to the other: the duel is lost if
 * the stopped node was running it, and goes on if the other was. Without PostgreSQL or
 * redis-server the tests are skipped.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <map>
#include <thread>

#include "duel_support.h"
#include "server/cluster/redis_client.h"
#include "test_support.h"

// POSIX leaves this declaration to the program. It is passed on below so that Redis inherits the
// test's environment.
extern char** environ;

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Binding to port 0 makes the system choose an unused port. The acceptor closes on return, which
// releases the port for Redis to bind.
std::uint16_t freePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

/// A Redis server of the test's own on a free loopback port, stopped with the test.
class ScratchRedis {
  public:
    // Does not throw when the binary is missing or Redis never answers; it just leaves ready_
    // false, and the fixture skips the test on that.
    ScratchRedis() {
        const char* binary = "/usr/bin/redis-server";
        if (::access(binary, X_OK) != 0) return;
        port_ = freePort();
        std::string port = std::to_string(port_);
        // The empty --save and --appendonly no switch off both kinds of persistence, so Redis
        // keeps its data in memory only. --bind limits it to the loopback address.
        std::vector<std::string> args = {binary,   "--port", port,           "--bind", "127.0.0.1",
                                         "--save", "",       "--appendonly", "no"};
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must be complete before this loop
        // and stay unchanged until the process is spawned. posix_spawn needs the null pointer at
        // the end to find where the arguments stop.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave the pid unspecified on failure.
        // Setting it to 0 makes both the wait loop and the destructor skip a process that does not
        // exist.
        if (posix_spawn(&pid_, binary, nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
        // Redis needs a moment before it listens, and until then connecting throws. With 200 tries
        // and 20 ms between them the pauses add up to about 4 seconds, after which ready_ stays
        // false.
        for (int i = 0; pid_ && i < 200; ++i) {
            try {
                RedisConnection probe(RedisAddress{"127.0.0.1", port_});
                probe.run({"PING"});
                ready_ = true;
                break;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    ~ScratchRedis() {
        // The guard matters: kill() with pid 0 would signal the test's own process group. Waiting
        // after the signal makes sure Redis is gone and leaves no zombie.
        if (!pid_) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

  private:
    pid_t pid_ = 0;
    std::uint16_t port_ = 0;
    bool ready_ = false;
};

// Settings for one node. Both nodes get the same Redis URL but different names.
ServerSettings nodeSettings(const std::string& name, const std::string& redis) {
    ServerSettings s = fastDuelSettings();
    s.botDelaySeconds = 30;  // seekers meet each other, not the bot
    s.redisUrl = redis;
    s.nodeName = name;
    return s;
}

/// Two nodes on one PostgreSQL database and one Redis, as behind a balancer.
class ClusterTest : public ::testing::Test {
  protected:
    // GTEST_SKIP returns from SetUp, so in a skipped test both node pointers stay null, and
    // GoogleTest does not run the body that would use them.
    void SetUp() override {
        if (testDatabaseServer().empty()) {
            GTEST_SKIP() << "two nodes need a shared PostgreSQL server (WORDSKY_TEST_POSTGRES; "
                            "the postgres.server_tests run sets it)";
        }
        if (!redis.ready()) GTEST_SKIP() << "redis-server is not installed (Debian redis-server)";
        const auto base =
            std::filesystem::temp_directory_path() / ("wsk-cluster-" + std::to_string(::getpid()));
        a = std::make_unique<ServerFixture>(base / "a", nodeSettings("a", redis.url()));
        b = std::make_unique<ServerFixture>(base / "b", nodeSettings("b", redis.url()));
        // Has to come before start(), so that the second node opens the shared database and not
        // one of its own.
        b->settings().databasePath = a->settings().databasePath;
        a->start();
        b->start();
    }

    // Writes the friendship straight into the database, with no request between the players. The
    // smaller id goes first, so ids 12 and 7 are stored as 7, 12 whichever way round they are
    // passed. The ids are compared as numbers, because as text "12" would sort before "7".
    void befriend(const DuelPlayer& x, const DuelPlayer& y) {
        const long long i = std::stoll(x.id), j = std::stoll(y.id);
        writeDatabase(a->settings().databasePath,
                      "INSERT INTO friendships (player_a, player_b, since) VALUES (" +
                          std::to_string(std::min(i, j)) + ", " + std::to_string(std::max(i, j)) +
                          ", '')");
    }

    // Declared before the nodes and therefore destroyed after them, so Redis is still there while
    // they shut down.
    ScratchRedis redis;
    std::unique_ptr<ServerFixture> a;
    std::unique_ptr<ServerFixture> b;
};

// Reads a count that may arrive as text or as a number. A missing key throws, which fails the test
// instead of passing as zero.
int number(const json& data, const char* key) {
    const json& v = data.at(key);
    return v.is_string() ? std::stoi(v.get<std::string>()) : v.get<int>();
}

TEST_F(ClusterTest, PlayersOnTwoNodesMeetInTheQueueAndPlayToTheEnd) {
    DuelPlayer alpha = newPlayer(*a, "dev-alpha", "Alpha one");
    DuelPlayer bravo = newPlayer(*b, "dev-bravo", "Bravo two");
    // The first comes first on node a; the second, on node b, takes it from the shared queue.
    auto [forAlpha, forBravo] = matchInQueue(alpha, bravo);
    EXPECT_EQ(forAlpha["rakipID"], bravo.id);
    EXPECT_EQ(forBravo["rakipID"], alpha.id);
    EXPECT_EQ(forAlpha["rakipUsername"], "Bravo two");

    // Both scripts are attached before the duel screens open, so they are in place when the first
    // word comes. One always picks right and the other wrong, which settles who wins.
    ScriptedPlayer right(*alpha, pickRight);
    ScriptedPlayer wrong(*bravo, pickWrong);
    openDuelScreen(*alpha);
    openDuelScreen(*bravo);
    auto overAlpha = right.gameOver(std::chrono::seconds(20));
    auto overBravo = wrong.gameOver(std::chrono::seconds(20));
    ASSERT_TRUE(overAlpha && overBravo);
    EXPECT_GE(right.count("earnSuccessWord"), 1);
    // The players are told the result by different nodes, so the score one is given as its own
    // must equal what the other is given for the opponent.
    EXPECT_EQ(number(*overAlpha, "yourScore"), number(*overBravo, "opoonentScore"));
    EXPECT_EQ(number(*overAlpha, "yourTrueCount"), right.count("earnSuccessWord"));
    EXPECT_GT(number(*overAlpha, "yourScore"), 0);
    // Stored once, in the shared database.
    EXPECT_EQ(
        countFromOutside(a->settings().databasePath, "SELECT duel_wins FROM players WHERE id = ?1",
                         {std::stoll(alpha.id)}),
        1);
    EXPECT_EQ(
        countFromOutside(a->settings().databasePath,
                         "SELECT duel_losses FROM players WHERE id = ?1", {std::stoll(bravo.id)}),
        1);
}

TEST_F(ClusterTest, TheFriendsListSaysWhoIsOnlineOnEitherNode) {
    DuelPlayer charlie = newPlayer(*a, "dev-list-charlie", "Charlie");
    DuelPlayer here = newPlayer(*a, "dev-list-here", "Here");
    DuelPlayer there = newPlayer(*b, "dev-list-there", "There");
    DuelPlayer gone = newPlayer(*b, "dev-list-gone", "Gone");
    for (const DuelPlayer* p : {&here, &there, &gone}) befriend(charlie, *p);
    const std::string goneId = gone.id;
    // Dropping the client closes the connection without any event that says goodbye. Node b has to
    // notice, and node a has to learn of it, so the list is asked for repeatedly below.
    gone.client.reset();
    std::map<std::string, bool> online;
    ASSERT_TRUE(waitUntil([&] {
        charlie->emit("arkadasListesiGetir");
        auto list = charlie->waitFor("arkadasListesi");
        if (!list) return false;
        online.clear();
        for (const auto& entry : (*list)["oyuncuListesi"])
            online[entry["id"].get<std::string>()] = entry["isOnline"].get<bool>();
        // The size is checked first because operator[] would add a missing friend as offline. With
        // all three friends in the reply, a false value really comes from the server.
        return online.size() == 3 && !online[goneId];
    })) << ::testing::PrintToString(online);
    EXPECT_TRUE(online[here.id]) << "on the same node";
    EXPECT_TRUE(online[there.id]) << "on the other node";
}

TEST_F(ClusterTest, AnInvitationCrossesNodesAndTheDuelEndsWithTheNodeThatRanIt) {
    DuelPlayer charlie = newPlayer(*a, "dev-charlie", "Charlie");
    DuelPlayer delta = newPlayer(*b, "dev-delta", "Delta");
    // Written through node a's settings, but node b sees it too, since both use the same database.
    befriend(charlie, delta);
    // The friends list on one node sees the friend connected to the other.
    charlie->emit("arkadasListesiGetir");
    auto list = charlie->waitFor("arkadasListesi");
    ASSERT_TRUE(list);
    ASSERT_EQ((*list)["oyuncuListesi"].size(), 1u);
    EXPECT_EQ((*list)["oyuncuListesi"][0]["isOnline"], true);

    charlie->emit("davetGonder", {{"id", delta.id}});
    auto incoming = delta->waitFor("davetGeldi");
    auto sent = charlie->waitFor("davetBasarili");
    ASSERT_TRUE(incoming && sent);
    EXPECT_EQ((*incoming)["username"], "Charlie");
    // Both sides must hold the same invitation id: the invited player answers with it on node b,
    // while the invitation itself is kept on node a.
    EXPECT_EQ((*incoming)["davetID"], (*sent)["davetID"]);

    delta->emit("davetKabul", {{"davetID", (*incoming)["davetID"]}});
    EXPECT_TRUE(charlie->waitFor("davetPopupTemizle"));
    EXPECT_TRUE(delta->waitFor("davetPopupTemizle"));
    auto startCharlie = charlie->waitFor("gameStart");
    auto startDelta = delta->waitFor("gameStart");
    ASSERT_TRUE(startCharlie && startDelta);
    EXPECT_EQ((*startDelta)["rakipID"], charlie.id);
    EXPECT_EQ((*startDelta)["isFriend"], "1");
    openDuelScreen(*charlie);
    openDuelScreen(*delta);
    // Makes sure the duel is really running before its node is stopped.
    EXPECT_NO_THROW(waitForStart(*delta));

    // Node a, which holds the invitation and so runs the duel, goes away mid-duel.
    a->stop();
    // Its player comes back through the other node, as the balancer sends it there.
    charlie.reconnect(*b);
    charlie->emit("stillPlayingMyGame");
    EXPECT_TRUE(charlie->waitFor("gameAlreadyOver", std::chrono::seconds(8)));
    // The player of node b is free again once node b has seen node a go.
    bool free = false;
    // The answer comes only after node b has given up the duel, so the question is repeated: 50
    // tries of 200 ms allow about 10 seconds.
    for (int i = 0; i < 50 && !free; ++i) {
        delta->emit("stillPlayingMyGame");
        free = delta->waitFor("gameAlreadyOver", std::chrono::milliseconds(200)).has_value();
    }
    EXPECT_TRUE(free);
    // Both play on through node b: the two meet in the queue again.
    auto again = matchInQueue(charlie, delta);
    EXPECT_EQ(again.first["rakipID"], delta.id);
}

TEST_F(ClusterTest, ADuelWaitsForAPlayerWhoseNodeWentAndGoesOnWhenItComesBack) {
    // Slow enough that the duel is still running while the player moves.
    for (ServerFixture* node : {a.get(), b.get()}) {
        // The nodes are already running from SetUp, so each is stopped, changed and started again.
        // 400 ticks of 0.05 s make 20 seconds, for the duel as well as for a word, so neither runs
        // out during the move.
        node->stop();
        node->settings().duelTickSeconds = 0.05;
        node->settings().duelLengthTicks = 400;
        node->settings().wordTimeTicks = 400;
        node->start();
    }
    DuelPlayer alpha = newPlayer(*a, "dev-alpha", "Alpha one");
    DuelPlayer bravo = newPlayer(*b, "dev-bravo", "Bravo two");
    matchInQueue(alpha, bravo);  // the duel runs on node b, alpha's events relayed from node a
    openDuelScreen(*alpha);
    openDuelScreen(*bravo);
    json words = waitForStart(*alpha);
    waitForStart(*bravo);
    // word1 is the right answer and word2 a wrong one, as the replies to alpha here and to bravo
    // further down show. The id is sent as text, as the event expects.
    alpha->emit("iClicked", {{"word", std::to_string(words["word1"].get<int>())}});
    ASSERT_TRUE(alpha->waitFor("earnSuccessWord"));

    a->stop();  // alpha's own node goes
    // The pause shows that node b has noticed the loss and is holding the duel open. Only then
    // does alpha move.
    ASSERT_TRUE(bravo->waitFor("gamePause"));
    alpha.reconnect(*b);
    // The same event that brings "gameAlreadyOver" for a lost duel resumes this one, because the
    // node running it never stopped.
    alpha->emit("stillPlayingMyGame");
    ASSERT_TRUE(bravo->waitFor("gameResume"));
    ASSERT_TRUE(alpha->waitFor("gameResume"));
    // The answer given before the move still counts.
    auto score = alpha->waitFor("nowScore");
    ASSERT_TRUE(score);
    EXPECT_GE(number(*score, "myScore"), 50);
    bravo->emit("iClicked", {{"word", std::to_string(words["word2"].get<int>())}});
    EXPECT_TRUE(bravo->waitFor("earnFailWord"));
    // Both have answered by now, one right and one wrong, and both ask for the next word. Its
    // arrival at each shows that the duel goes on with alpha connected to node b.
    alpha->emit("imReadyForNewWord");
    bravo->emit("imReadyForNewWord");
    EXPECT_TRUE(alpha->waitFor("newWord"));
    EXPECT_TRUE(bravo->waitFor("newWord"));
}

}  // namespace
}  // namespace wordsky::server::testing
