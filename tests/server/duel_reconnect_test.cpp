// A player who drops out of a duel: the pause, the countdown to the other, the way back after
// a new login, the forfeit when the time runs out or the player gives up, and the answer to a
// player who comes back too late.
#include <gtest/gtest.h>
#include <unistd.h>

#include "duel_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

int number(const json& data, const std::string& key) {
    return std::stoi(data.at(key).get<std::string>());
}

class DuelReconnectTest : public ::testing::Test {
  protected:
    ServerFixture server{
        std::filesystem::temp_directory_path() / ("wsk-reconnect-" + std::to_string(::getpid())),
        fastDuelSettings()};

    /// Two players in a started duel.
    void startDuel(DuelPlayer& a, DuelPlayer& b) {
        matchInQueue(a, b);
        openDuelScreen(*a);
        openDuelScreen(*b);
        words = waitForStart(*a);
        waitForStart(*b);
    }
    /// The last "timeLeft" among the queued events of `client`, which are all taken.
    static int lastTimeLeft(TestClient& client) {
        int value = -1;
        for (const auto& event : client.takeAll()) {
            if (event.name == "timeLeft") value = number(*event.data, "time");
        }
        return value;
    }

    json words;
};

TEST_F(DuelReconnectTest, ADroppedPlayerWhoLogsInAgainResumesTheDuelWhereItStopped) {
    server.settings().duelTickSeconds = 0.05;
    server.settings().duelLengthTicks = 400;
    server.settings().wordTimeTicks = 400;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    startDuel(a, b);
    a->emit("iClicked", {{"word", std::to_string(words["word1"].get<int>())}});
    ASSERT_TRUE(a->waitFor("earnSuccessWord"));
    a->sync();

    b.client.reset();  // the connection drops
    ASSERT_TRUE(a->waitFor("gamePause"));
    auto first = a->waitFor("opponentWaitingCountdown");
    auto second = a->waitFor("opponentWaitingCountdown");
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)["timeleft"], "250");
    EXPECT_EQ((*second)["timeleft"], "249");
    // No clock while the duel waits: the last time queued is the one of the pause.
    const int clockAtPause = lastTimeLeft(*a);

    b.reconnect(server);
    b->emit("stillPlayingMyGame");
    ASSERT_TRUE(a->waitFor("gameResume"));
    ASSERT_TRUE(b->waitFor("gameResume"));
    // The returning screen gets the word it had not answered, and the scores and the clock.
    auto again = b->waitFor("start");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, words);
    auto score = b->waitFor("nowScore");
    ASSERT_TRUE(score);
    EXPECT_EQ((*score)["myScore"], "0");
    EXPECT_GE(number(*score, "opponentScore"), 50);
    auto clock = b->waitFor("timeLeft");
    ASSERT_TRUE(clock);
    // The clock stood still while the duel waited.
    ASSERT_GT(clockAtPause, 0);
    EXPECT_GE(number(*clock, "time"), clockAtPause - 1);

    b->emit("iClicked", {{"word", std::to_string(words["word2"].get<int>())}});
    EXPECT_TRUE(b->waitFor("earnFailWord"));
    a->emit("imReadyForNewWord");
    b->emit("imReadyForNewWord");
    EXPECT_TRUE(a->waitFor("newWord"));
    EXPECT_TRUE(b->waitFor("newWord"));
}

TEST_F(DuelReconnectTest, APlayerWhoStaysAwayLosesAndHearsLaterThatTheDuelIsOver) {
    server.settings().reconnectWaitTicks = 10;
    server.settings().duelLengthTicks = 400;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    startDuel(a, b);

    b.client.reset();
    ASSERT_TRUE(a->waitFor("gamePause"));
    std::vector<std::string> countdown;
    for (int i = 0; i <= 10; ++i) {
        auto tick = a->waitFor("opponentWaitingCountdown");
        ASSERT_TRUE(tick) << i;
        countdown.push_back((*tick)["timeleft"]);
    }
    EXPECT_EQ(countdown.front(), "10");
    EXPECT_EQ(countdown.back(), "0");
    auto over = a->waitFor("gameOver");
    ASSERT_TRUE(over);
    EXPECT_EQ((*over)["opponentDisconnected"], "true");
    EXPECT_EQ((*over)["player1Winner"], "true");
    EXPECT_EQ((*over)["player2Winner"], "false");
    EXPECT_EQ((*over)["yourLP"], "+20");
    EXPECT_EQ((*over)["opponentTP"], "+0");

    b.reconnect(server);
    b->emit("stillPlayingMyGame");
    EXPECT_TRUE(b->waitFor("gameAlreadyOver"));
    b->emit("userProfile");
    EXPECT_EQ((*b->waitFor("userProfile"))["maglubiyet"], "1");
}

TEST_F(DuelReconnectTest, GivingUpEndsTheDuelAsAWinForTheOther) {
    server.settings().duelLengthTicks = 400;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    startDuel(a, b);
    a->emit("iClicked", {{"word", std::to_string(words["word1"].get<int>())}});
    ASSERT_TRUE(a->waitFor("earnSuccessWord"));

    // Giving up loses even when ahead.
    a->emit("iWantLeaveMultiGame");
    auto overA = a->waitFor("gameOver");
    auto overB = b->waitFor("gameOver");
    ASSERT_TRUE(overA && overB);
    EXPECT_EQ((*overB)["opponentDisconnected"], "true");
    EXPECT_EQ((*overB)["player2Winner"], "true");
    EXPECT_EQ((*overB)["player1Winner"], "false");
    EXPECT_EQ((*overA)["opponentDisconnected"], "false");
    EXPECT_EQ((*overA)["yourTP"], "+0");
    EXPECT_EQ((*overA)["opponentTP"], "+100");
    EXPECT_GE(number(*overA, "yourScore"), 50);
    // Both are free again.
    a->emit("iWantLeaveMultiGame");
    a->sync();
    b->emit("stillPlayingMyGame");
    EXPECT_TRUE(b->waitFor("gameAlreadyOver"));
}

TEST_F(DuelReconnectTest, TheBackgroundPausesTheDuelUntilTheApplicationIsBack) {
    server.settings().duelLengthTicks = 400;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    startDuel(a, b);

    b->emit("iLeaveGame");
    ASSERT_TRUE(a->waitFor("gamePause"));
    ASSERT_TRUE(b->waitFor("gamePause"));
    EXPECT_EQ(a->waitFor("opponentWaitingCountdown"), (json{{"timeleft", "250"}}));
    // A verdict decided during the pause waits for the resume: a paused screen would not show it.
    b->emit("iClicked", {{"word", std::to_string(words["word1"].get<int>())}});
    b->sync();
    EXPECT_FALSE(b->hasQueued("earnSuccessWord"));

    b->emit("iBackGame");
    ASSERT_TRUE(a->waitFor("gameResume"));
    ASSERT_TRUE(b->waitFor("gameResume"));
    EXPECT_TRUE(b->waitFor("earnSuccessWord"));
}

TEST_F(DuelReconnectTest, APlayerWhoNeverOpensTheDuelLosesItToTheOneWhoDid) {
    server.settings().reconnectWaitTicks = 10;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    matchInQueue(a, b);
    openDuelScreen(*a);
    auto over = a->waitFor("gameOver");
    ASSERT_TRUE(over);
    EXPECT_EQ((*over)["opponentDisconnected"], "true");
    EXPECT_EQ((*over)["player1Winner"], "true");
    EXPECT_FALSE(a->hasQueued("go3"));

    // Neither ready: the duel is dropped without a result.
    DuelPlayer c = newPlayer(server, "dev-c", "Charlie three");
    DuelPlayer d = newPlayer(server, "dev-d", "Delta four");
    LogCapture log;
    matchInQueue(c, d);
    ASSERT_TRUE(waitUntil([&] { return !log.linesWith("duel_abandoned").empty(); }));
    c->emit("userProfile");
    json profile = *c->waitFor("userProfile");
    EXPECT_EQ(profile["galibiyet"], "0");
    EXPECT_EQ(profile["maglubiyet"], "0");
    EXPECT_FALSE(c->hasQueued("gameOver"));
}

}  // namespace
}  // namespace wordsky::server::testing
