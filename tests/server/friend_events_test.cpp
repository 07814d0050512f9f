// Friends and legends: the search by the literal text of a name, requests answered only by
// their addressee, the three lists with their online state and the other side's refresh, and
// the hundred best duel players.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "duel_support.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

void writeFromOutside(const std::filesystem::path& file, const std::string& sql) {
    writeDatabase(file, sql);
}

// Player lists keep the name under kullaniciAdi and the legends under player; a row with neither
// shows as a question mark, so it fails the comparison instead of vanishing.
std::vector<std::string> names(const json& list) {
    std::vector<std::string> out;
    for (const json& p : list) out.push_back(p.value("kullaniciAdi", p.value("player", "?")));
    return out;
}

class FriendEventsTest : public ::testing::Test {
  protected:
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-friends-" + std::to_string(::getpid()))};
    void SetUp() override { server.start(); }

    // Owns its connection: resetting client closes it, which is how tests take a player offline or
    // end the connection's log counts.
    struct Player {
        std::unique_ptr<TestClient> client;
        std::string id;
        TestClient* operator->() { return client.get(); }
        TestClient& operator*() { return *client; }
    };
    // The device id comes from the nickname, so players of one test need different nicknames to be
    // different accounts.
    Player player(const std::string& nickname) {
        Player p{std::make_unique<TestClient>(server.sessionUrl()), ""};
        p.id = p.client->registerGuest("dev-" + nickname, nickname);
        return p;
    }
    static json search(TestClient& c, const std::string& text) {
        c.emit("oyuncuAra", {{"oyuncuAdi", text}});
        return c.waitFor("arkadasEkleListe").value_or(json::object())["oyuncuListesi"];
    }
    // The server pushes lists under the same name, so a test takes a pushed one from the queue
    // before it asks here. No answer gives null, which is not equal to the empty array.
    static json friends(TestClient& c) {
        c.emit("arkadasListesiGetir");
        return c.waitFor("arkadasListesi").value_or(json::object())["oyuncuListesi"];
    }
    static json requests(TestClient& c) {
        c.emit("bekleyenArkadaslikIstekleriGetir");
        return c.waitFor("bekleyenArkadaslikIstekleri").value_or(json::object())["oyuncuListesi"];
    }
    /// Sends `event` about `id` and returns the name of the answer that came.
    static std::string act(TestClient& c, const std::string& event, const std::string& id) {
        static const char* kAnswers[] = {"successRequestSend",    "alreadyRequestSend",
                                         "successFriendsYesSend", "alreadyFriendsYesSend",
                                         "successFriendsDec",     "successFriendDeleted",
                                         "alreadyNotYourFriend"};
        c.emit(event, {{"id", id}});
        // Once the sync is answered the event has been handled, so its answer is already queued
        // and no timeout is needed to find that there is none.
        c.sync();
        std::string answer;
        for (const char* name : kAnswers) {
            if (c.hasQueued(name)) {
                // Two answers to one event are joined, as in
                // successRequestSend+alreadyRequestSend, and so match no single expected name.
                answer += answer.empty() ? "" : "+";
                answer += name;
                // Taken off the queue, or the next act() on this connection would find it again.
                c.waitFor(name);
            }
        }
        return answer.empty() ? "none" : answer;
    }
    std::filesystem::path database() const { return server.settings().databasePath; }
};

TEST_F(FriendEventsTest, SearchFindsTheLiteralTextInAnyCaseExactNameFirst) {
    Player me = player("Searcher");
    std::vector<Player> others;
    for (const char* name : {"Primary", "Marmalade", "Mar%Tini", "Mar_tian", "Omar's!", "MARMA"}) {
        others.push_back(player(name));
    }
    TestClient nameless(server.sessionUrl());
    nameless.loginGuest("dev-nameless-mar");  // no nickname yet: nobody finds it

    json found = search(*me, "marma");
    EXPECT_EQ(names(found), (std::vector<std::string>{"MARMA", "Marmalade"}));
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(found[0]["id"].is_string());
    EXPECT_EQ(found[0]["character"], "Owl");
    EXPECT_EQ(found[0]["isOnline"], true);

    // After an exact match the expected order is shortest name first, then alphabetical: 5, 7, 7,
    // 8, 8 and 9 characters for MAR, which is trimmed and matched in any case. As SQL wildcards
    // r%t and r_t would each find both Mar%Tini and Mar_tian. The text arc occurs only in
    // Searcher, the one who asks, so it finds nobody.
    struct Case {
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"  MAR  ", {"MARMA", "Omar's!", "Primary", "Mar%Tini", "Mar_tian", "Marmalade"}},
        {"r%t", {"Mar%Tini"}},
        {"r_t", {"Mar_tian"}},
        {"r's", {"Omar's!"}},
        {"%%%", {}},
        {"___", {}},
        {"' OR '1'='1", {}},
        {"a'--", {}},
        {"arc", {}},
        {"Searcher", {}},  // never the searcher itself
    };
    for (const Case& c : cases) EXPECT_EQ(names(search(*me, c.text)), c.names) << c.text;
    EXPECT_EQ(search(*me, "Primary").size(), 1u) << "the players are all still there";
}

TEST_F(FriendEventsTest, ShortAndHugeSearchesAreRefusedUnanswered) {
    Player me = player("Refused");
    LogCapture log;
    // Spaces at the ends do not count: the second text is one character, not five. Three
    // characters are enough, as the search for MAR above shows.
    for (const std::string& text :
         {std::string("ma"), std::string("  m  "), std::string(""), std::string(10000, 'm')}) {
        me->emit("oyuncuAra", {{"oyuncuAdi", text}});
    }
    me->sync();
    EXPECT_FALSE(me->hasQueued("arkadasEkleListe"));
    // Refusals after the first may only be counted, and the counts are written when the connection
    // ends.
    me.client.reset();
    EXPECT_TRUE(waitUntil([&] { return accountedFor(log, "event_refused") == 4u; }));
}

TEST_F(FriendEventsTest, AtMostFiftyPlayersAnswerASearch) {
    Player me = player("Counter");
    // One connection registers all 55 players, from Crowd100 to Crowd154, so the search has five
    // more matches than it may return.
    TestClient crowd(server.sessionUrl());
    for (int i = 0; i < 55; ++i)
        crowd.registerGuest("dev-crowd-" + std::to_string(i), "Crowd" + std::to_string(100 + i));
    EXPECT_EQ(search(*me, "crowd").size(), 50u);
}

TEST_F(FriendEventsTest, ARequestIsAnsweredOnlyByItsAddressee) {
    Player a = player("Asker"), b = player("Bearer"), c = player("Cuckoo");

    EXPECT_EQ(act(*a, "oyuncuArkadasIstegiGonder", b.id), "successRequestSend");
    // The addressee is sent its list without asking. Taking it here keeps it from being mistaken
    // for the answer of requests() below.
    json pushed = *b->waitFor("bekleyenArkadaslikIstekleri");
    EXPECT_EQ(names(pushed["oyuncuListesi"]), (std::vector<std::string>{"Asker"}));
    EXPECT_EQ(act(*a, "oyuncuArkadasIstegiGonder", b.id), "alreadyRequestSend");
    EXPECT_EQ(act(*b, "oyuncuArkadasIstegiGonder", a.id), "alreadyRequestSend")
        << "a request is waiting the other way";

    // Another player's request: accepting or rejecting it by its sender's id changes nothing.
    EXPECT_EQ(act(*c, "oyuncuArkadasIstegiKabulEt", a.id), "alreadyFriendsYesSend");
    // The rejection is answered as done though the request is not this player's, so the checks
    // below look at the lists and not at the answer.
    EXPECT_EQ(act(*c, "oyuncuArkadasIstegiReddet", a.id), "successFriendsDec");
    EXPECT_EQ(friends(*c), json::array());
    EXPECT_EQ(friends(*a), json::array());
    ASSERT_EQ(names(requests(*b)), (std::vector<std::string>{"Asker"}));
    // The same answer stands for having no waiting request to accept as for being friends already.
    EXPECT_EQ(act(*a, "oyuncuArkadasIstegiKabulEt", b.id), "alreadyFriendsYesSend")
        << "the sender cannot accept its own request";

    EXPECT_EQ(act(*b, "oyuncuArkadasIstegiKabulEt", a.id), "successFriendsYesSend");
    json theirs = *a->waitFor("arkadasListesi");
    EXPECT_EQ(names(theirs["oyuncuListesi"]), (std::vector<std::string>{"Bearer"}));
    json mine = friends(*b);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["id"], a.id);
    EXPECT_EQ(mine[0]["isOnline"], true);
    EXPECT_EQ(requests(*b), json::array());
    EXPECT_EQ(act(*b, "oyuncuArkadasIstegiKabulEt", a.id), "alreadyFriendsYesSend");
    EXPECT_EQ(act(*a, "oyuncuArkadasIstegiGonder", b.id), "alreadyRequestSend") << "friends";

    a.client.reset();
    // The server learns of the closed connection in its own time, so the list is asked for again
    // until it shows the change.
    ASSERT_TRUE(waitUntil([&] { return friends(*b)[0]["isOnline"] == false; }));
}

TEST_F(FriendEventsTest, LongListsKeepTheOrderOfTheirRequestsAndFriendships) {
    // More players than the store reads in one statement, befriended in the other order than
    // they came, so that neither the batches nor the players' own order can hide a fault.
    Player popular = player("Popular");
    TestClient crowd(server.sessionUrl());
    std::vector<std::string> ids, asked;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Crowd" + std::to_string(100 + i);
        ids.push_back(crowd.registerGuest("dev-crowd-" + std::to_string(i), name));
        asked.push_back(name);
        // Registering makes the connection act as the newest player, so each request here has a
        // different sender.
        ASSERT_EQ(act(crowd, "oyuncuArkadasIstegiGonder", popular.id), "successRequestSend");
    }
    // The lists pushed on each change are left out; the lists asked for are the ones read.
    popular->sync();
    // The sync ensures the pushed lists have arrived; left in the queue, an early one would be
    // read as the answer below.
    popular->takeAll();
    EXPECT_EQ(names(requests(*popular)), asked);

    std::vector<std::string> befriended;
    // Accepted from Crowd139 down to Crowd100, so friendship order is the reverse of both
    // registration and request order.
    for (int i = 39; i >= 0; --i) {
        ASSERT_EQ(act(*popular, "oyuncuArkadasIstegiKabulEt", ids[i]), "successFriendsYesSend");
        befriended.push_back(asked[i]);
    }
    popular->takeAll();
    EXPECT_EQ(names(friends(*popular)), befriended);
    EXPECT_EQ(requests(*popular), json::array());
}

TEST_F(FriendEventsTest, RejectingAndRemoving) {
    Player a = player("Remover"), b = player("Removed"), d = player("Declined");
    EXPECT_EQ(act(*d, "oyuncuArkadasIstegiGonder", a.id), "successRequestSend");
    a->waitFor("bekleyenArkadaslikIstekleri");  // pushed by the request
    EXPECT_EQ(act(*a, "oyuncuArkadasIstegiReddet", d.id), "successFriendsDec");
    // A rejection removes the request and leaves no friendship behind.
    EXPECT_EQ(requests(*a), json::array());
    EXPECT_EQ(friends(*a), json::array());
    EXPECT_EQ(act(*d, "oyuncuArkadasIstegiGonder", a.id), "successRequestSend")
        << "a rejected player may ask again";

    EXPECT_EQ(act(*a, "oyuncuArkadasIstegiGonder", b.id), "successRequestSend");
    EXPECT_EQ(act(*b, "oyuncuArkadasIstegiKabulEt", a.id), "successFriendsYesSend");
    // The third player is no friend of this one; the friendship between the other two must survive
    // the attempt.
    EXPECT_EQ(act(*d, "oyuncuArkadasSil", b.id), "alreadyNotYourFriend");
    EXPECT_EQ(names(friends(*b)), (std::vector<std::string>{"Remover"}));
    a->waitFor("arkadasListesi");  // pushed by the acceptance
    EXPECT_EQ(act(*a, "oyuncuArkadasSil", b.id), "successFriendDeleted");
    // One side's removal ends the friendship for both, and the other side is sent its now empty
    // list.
    EXPECT_EQ((*b->waitFor("arkadasListesi"))["oyuncuListesi"], json::array());
    EXPECT_EQ(friends(*a), json::array());
    EXPECT_EQ(act(*a, "oyuncuArkadasSil", b.id), "alreadyNotYourFriend");
}

TEST_F(FriendEventsTest, TheProfileOfAFriendOnly) {
    Player a = player("Viewer"), b = player("Viewed"), c = player("Stranger");
    act(*a, "oyuncuArkadasIstegiGonder", b.id);
    act(*b, "oyuncuArkadasIstegiKabulEt", a.id);
    a->emit("oyuncuProfilGoruntule", {{"id", b.id}});
    json profile = *a->waitFor("oyuncuProfil");
    EXPECT_EQ(profile["kullaniciAdi"], "Viewed");
    EXPECT_EQ(profile["id"], b.id);
    EXPECT_EQ(profile["lp"], "0");

    LogCapture log;
    c->emit("oyuncuProfilGoruntule", {{"id", b.id}});
    c->sync();
    EXPECT_FALSE(c->hasQueued("oyuncuProfil"));
    // The reason for the refusal goes to the log, while the client gets no profile.
    EXPECT_EQ(log.linesWith("the player is no friend").size(), 1u);
}

TEST_F(FriendEventsTest, ActionsOnNobodyAreRefusedUnanswered) {
    Player a = player("Lonely");
    TestClient nameless(server.sessionUrl());
    json login = nameless.loginGuest("dev-no-name");
    const std::string namelessId = login.value("userID", "");
    LogCapture log;
    // In turn: an unknown id, the player's own, one without a nickname, text that is no number,
    // SQL, a negative number, an object and an unknown id for a profile. The id is json so that it
    // can be a non-string.
    struct Case {
        const char* event;
        json id;
    } cases[] = {
        {"oyuncuArkadasIstegiGonder", "999999"},    {"oyuncuArkadasIstegiGonder", a.id},
        {"oyuncuArkadasIstegiGonder", namelessId},  {"oyuncuArkadasIstegiGonder", "abc"},
        {"oyuncuArkadasIstegiKabulEt", "1 OR 1=1"}, {"oyuncuArkadasIstegiReddet", "-1"},
        {"oyuncuArkadasSil", json::object()},       {"oyuncuProfilGoruntule", "999999"},
    };
    for (const Case& c : cases) a->emit(c.event, {{"id", c.id}});
    a->sync();
    for (const char* answer : {"successRequestSend", "alreadyRequestSend", "alreadyFriendsYesSend",
                               "successFriendsDec", "alreadyNotYourFriend", "oyuncuProfil"}) {
        EXPECT_FALSE(a->hasQueued(answer)) << answer;
    }
    a.client.reset();
    // A refusal may be written or only counted, so both are added up, once the closed connection
    // has given its counts.
    EXPECT_TRUE(waitUntil([&] { return accountedFor(log, "event_refused") == std::size(cases); }));
    EXPECT_EQ(countFromOutside(database(), "SELECT COUNT(*) FROM friend_requests"), 0);
}

TEST_F(FriendEventsTest, LegendsByDuelPointsThenWinsAtMostAHundred) {
    Player me = player("Legend");
    // A crowd of players with duel records, written as the duels would leave them.
    writeFromOutside(database(), R"SQL(
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 110)
        INSERT INTO players (account_kind, account_id, nickname, nickname_key, character, lp,
                             duel_wins, duel_losses, duel_draws, created_at, last_login_at)
        SELECT 'device', 'crowd' || i, 'Crowd' || i, 'crowd' || i, 'Fox', i * 10, i % 7, i % 3,
               i % 2, '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z' FROM n;
        INSERT INTO players (account_kind, account_id, nickname, nickname_key, character, lp,
                             duel_wins, duel_losses, duel_draws, created_at, last_login_at)
        VALUES ('device', 'tie-few', 'TieFewWins', 'tiefewwins', 'Cat', 5000, 1, 0, 0, 'x', 'x'),
               ('device', 'tie-many', 'TieManyWins', 'tiemanywins', 'Dog', 5000, 9, 2, 1, 'x', 'x'),
               ('device', 'no-name', NULL, NULL, 'Pig', 9000, 50, 0, 0, 'x', 'x');
    )SQL");
    me->emit("getTop100");
    json top = (*me->waitFor("takeTop100"))["top100"];
    // At least 113 players have a nickname: 110 in the crowd, the two tied ones and the one
    // asking. The nameless one has the most points, 9000, but is left out.
    ASSERT_EQ(top.size(), 100u);
    // Both tied players have 5000 points, so 9 wins against 1 decide.
    EXPECT_EQ(top[0], json::parse(R"({"galibiyet": 9, "maglubiyet": 2, "beraberlik": 1,
        "player": "TieManyWins", "lp": 5000, "character": "Dog"})"));
    EXPECT_EQ(top[1]["player"], "TieFewWins");
    EXPECT_EQ(top[2]["player"], "Crowd110");
    // After the two tied players 98 places remain, filled from Crowd110 downwards: 110 - 97 = 13
    // for the last.
    EXPECT_EQ(top[99]["player"], "Crowd13");
    for (std::size_t i = 1; i < top.size(); ++i) {
        EXPECT_GE(top[i - 1]["lp"].get<int>(), top[i]["lp"].get<int>()) << i;
    }
    // A player with no duels shows zeros once the list reaches it.
    writeFromOutside(database(), "DELETE FROM players WHERE account_id LIKE 'crowd%'");
    me->emit("getTop100");
    top = (*me->waitFor("takeTop100"))["top100"];
    // With the crowd gone the nameless player is still absent, even though there is room.
    EXPECT_EQ(names(top), (std::vector<std::string>{"TieManyWins", "TieFewWins", "Legend"}));
    EXPECT_EQ(top[2], json::parse(R"({"galibiyet": 0, "maglubiyet": 0, "beraberlik": 0,
        "player": "Legend", "lp": 0, "character": "Owl"})"));
}

}  // namespace
}  // namespace wordsky::server::testing
