// One client cannot fill the disk or take the event thread: its messages are slowed past a rate
// and dropped when it keeps on, its refused frames and events are counted instead of written each,
// and what one player stores as tracking events is bounded in size and per minute.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "server/minute_quota.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path folder(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("wsk-flood-") + name + "-" + std::to_string(::getpid()));
}

TEST(MessageRate, ABurstAboveTheRateIsSlowedNotDropped) {
    ServerFixture server(folder("slowed"));
    server.settings().messageRate = 100;
    server.settings().messageBurst = 10;
    server.settings().messageFloodSeconds = 60;
    server.start();
    TestClient client(server.sessionUrl());
    ASSERT_EQ(client.sync(), "false");
    auto begin = Clock::now();
    for (int i = 0; i < 110; ++i) client.emit("checkConnection");
    for (int i = 0; i < 110; ++i) {
        ASSERT_TRUE(client.waitFor("checkConnectionResponse", std::chrono::seconds(10))) << i;
    }
    // A hundred beyond the burst at a hundred a second; a loaded machine only adds to it.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(800));
    EXPECT_TRUE(client.connected());
}

TEST(MessageRate, AClientThatKeepsFloodingIsDroppedAndTheOthersGoOn) {
    ServerFixture server(folder("dropped"));
    server.settings().messageRate = 100;
    server.settings().messageBurst = 10;
    server.settings().messageFloodSeconds = 0.5;
    server.start();
    LogCapture log;
    TestClient other(server.sessionUrl());
    other.registerGuest("dev-calm", "Unhurried");

    Flooder flooder(server.port());
    // Its writes fail once the server has dropped it.
    std::thread flood([&] { flooder.send(eventFrame("checkConnection"), 1000000); });
    EXPECT_EQ(other.sync(), "true");
    bool dropped = waitUntil([&] { return !log.linesWith("message flood").empty(); },
                             std::chrono::seconds(20));
    flood.join();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(log.linesWith("message flood").size(), 1u);
    EXPECT_EQ(other.sync(), "true");
}

TEST(RefusalLines, JunkFramesAndRefusedEventsAreCountedNotWrittenEach) {
    ServerFixture server(folder("junk"));
    server.settings().messageRate = 10000;
    server.settings().messageBurst = 10000;
    server.start();
    LogCapture log;
    {
        TestClient client(server.sessionUrl());
        ASSERT_EQ(client.sync(), "false");
        for (int i = 0; i < 300; ++i) client.sendRaw("x");
        for (int i = 0; i < 300; ++i) client.emit("giveMeRubies", {{"amount", "1000"}});
        ASSERT_EQ(client.sync(), "false");
        EXPECT_LE(log.linesWith("frame_refused").size(), 2u);
        EXPECT_LE(log.linesWith("undecodable").size(), 2u);
        EXPECT_LE(log.linesWith("event_refused").size(), 2u);
    }
    // Once the connection is gone its counts are written: every refusal is accounted for.
    EXPECT_TRUE(waitUntil([&] {
        return accountedFor(log, "frame_refused") == 300 &&
               accountedFor(log, "event_refused") == 300;
    })) << accountedFor(log, "frame_refused")
        << " " << accountedFor(log, "event_refused");
}

TEST(RefusalLines, RefusedWebRequestsAreCountedAndTheirQueryIsNotWritten) {
    ServerFixture server(folder("web"));
    server.start();
    LogCapture log;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(httpRequest(server.port(), "GET", "/no-such-page").status, 404);
        ASSERT_EQ(
            httpRequest(server.port(), "POST", "/country.php?api_key=guess-" + std::to_string(i))
                .status,
            403);
    }
    EXPECT_LE(log.linesWith("http_refused").size(), 2u);
    server.stop();
    EXPECT_EQ(accountedFor(log, "http_refused"), 200u);
    EXPECT_TRUE(log.linesWith("guess-").empty());
}

/// Tracking events stored in the fixture's database: how many and the longest.
std::pair<int, int> storedTracking(const ServerFixture& server) {
    const auto& database = server.settings().databasePath;
    return {static_cast<int>(countFromOutside(database, "SELECT COUNT(*) FROM player_events")),
            static_cast<int>(countFromOutside(
                database, "SELECT COALESCE(MAX(LENGTH(event)), 0) FROM player_events"))};
}

TEST(TrackingEvents, SizeAndCountPerMinuteOfAPlayerAreBounded) {
    ServerFixture server(folder("tracking"));
    server.settings().maxTrackingEventBytes = 64;
    server.settings().trackingEventsPerMinute = 3;
    server.start();
    {
        TestClient client(server.sessionUrl());
        client.registerGuest("dev-tracked", "Tracked");
        client.emit("playerEvent", {{"event", std::string(65, 'a')}});  // too long
        client.emit("playerEvent", {{"event", std::string(64, 'b')}});
        for (int i = 0; i < 4; ++i) client.emit("playerEvent", {{"event", "{'key':'3'}"}});
        client.sync();
    }
    // The count is the player's, not the connection's.
    TestClient again(server.sessionUrl());
    again.loginGuest("dev-tracked");
    again.emit("playerEvent", {{"event", "{'key':'1'}"}});
    again.sync();
    EXPECT_EQ(storedTracking(server), std::make_pair(3, 64));
}

TEST(MinuteQuota, EachPlayerHasItsCountForTheMinuteBefore) {
    using std::chrono::seconds;
    MinuteQuota quota(2);
    const auto t0 = MinuteQuota::Clock::time_point{} + std::chrono::hours(1);
    struct Step {
        int atSecond;
        std::int64_t player;
        bool taken;
    } steps[] = {
        {0, 1, true},    {1, 1, true},  {2, 1, false},  // a refused one is not counted
        {2, 2, true},                                   // another player has its own count
        {59, 1, false},  {60, 1, true},                 // the first has left the minute
        {60, 1, false},  {61, 1, true}, {110, 2, true},
        {121, 2, true},  // the sweep at 121 s keeps a player active at 110 s
        {122, 2, false},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(quota.take(s.player, t0 + seconds(s.atSecond)), s.taken)
            << "player " << s.player << " at " << s.atSecond << " s";
    }
}

}  // namespace
}  // namespace wordsky::server::testing
