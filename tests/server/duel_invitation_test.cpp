// Duel invitations between friends and the rematch: each action taken only from the player it
// belongs to, the popups cleared on both sides whenever an invitation ends, the push message for
// a friend who is not connected.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "duel_support.h"
#include "server/store/database.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Plays duel invitations through connected clients and follows one to each of its ends: accepted,
// declined, cancelled, replaced or expired. invite() runs the opening exchange and returns the
// invitation id, which the later events must name. A refused event is recognised by its log line,
// counted from a mark taken just before it was sent. Where a test claims that something did not
// arrive, the player usually calls sync() first, so that the check does not simply come too early.
// Server settings are changed before start().
class DuelInvitationTest : public ::testing::Test {
  protected:
    ServerFixture server{
        std::filesystem::temp_directory_path() / ("wsk-invite-" + std::to_string(::getpid())),
        fastDuelSettings()};
    std::filesystem::path database() const { return server.settings().databasePath; }

    void befriend(const DuelPlayer& a, const DuelPlayer& b) {
        const long long x = std::stoll(a.id), y = std::stoll(b.id);
        // The pair is stored with the smaller id first, whichever way round the friends are given.
        // The ids are compared as numbers, because as text "10" would sort before "9": players 10
        // and 9 give the row (9, 10).
        const long long low = std::min(x, y), high = std::max(x, y);
        writeDatabase(database(), "INSERT INTO friendships (player_a, player_b, since) VALUES (" +
                                      std::to_string(low) + ", " + std::to_string(high) + ", '')");
    }

    /// `from` invites `to` (online); returns the invitation id both were told.
    std::string invite(DuelPlayer& from, DuelPlayer& to) {
        from->emit("davetGonder", {{"id", to.id}});
        auto incoming = to->waitFor("davetGeldi");
        auto sent = from->waitFor("davetBasarili");
        // An exception, because the fatal ASSERT macros need a function that returns void and this
        // one returns the id.
        if (!incoming || !sent) throw std::runtime_error("no invitation popups");
        EXPECT_EQ((*incoming)["username"], from.nickname);
        EXPECT_EQ((*sent)["username"], to.nickname);
        EXPECT_EQ((*incoming)["davetID"], (*sent)["davetID"]);
        return (*sent)["davetID"];
    }

    /// Refusal lines logged since `mark` that name `reason`.
    static int refusals(const LogCapture& log, std::size_t mark, const std::string& reason) {
        int n = 0;
        for (const auto& line : log.linesSince(mark)) {
            // A line adds 1 if it holds both texts, and a refusal for another reason adds 0.
            n += line.find("event_refused") != std::string::npos &&
                 line.find(reason) != std::string::npos;
        }
        return n;
    }
};

TEST_F(DuelInvitationTest, AnAcceptedInvitationClearsBothPopupsAndStartsTheDuel) {
    // Far longer than the test takes, so the bot does not pick up the searching inviter before the
    // friend accepts.
    server.settings().botDelaySeconds = 30;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    befriend(a, b);
    a->emit("multiplayerSirayaEkle");  // the inviter may be searching meanwhile
    a->sync();
    std::string id = invite(a, b);
    b->emit("davetKabul", {{"davetID", id}});
    EXPECT_TRUE(a->waitFor("davetPopupTemizle"));
    EXPECT_TRUE(b->waitFor("davetPopupTemizle"));
    auto forA = a->waitFor("gameStart");
    auto forB = b->waitFor("gameStart");
    ASSERT_TRUE(forA && forB);
    EXPECT_EQ((*forA)["rakipID"], b.id);
    EXPECT_EQ((*forA)["isFriend"], "1");
    EXPECT_EQ((*forB)["rakipID"], a.id);
    EXPECT_EQ((*forB)["isFriend"], "1");
    // Both players must open their screen before the countdown can lead to "start".
    openDuelScreen(*a);
    openDuelScreen(*b);
    EXPECT_NO_THROW(waitForStart(*a));
    // The inviter left the queue with the match: no second duel comes from it.
    a->sync();
    EXPECT_FALSE(a->hasQueued("gameStart"));
}

TEST_F(DuelInvitationTest, OnlyTheInviteeAnswersAndOnlyTheSenderCancels) {
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    DuelPlayer c = newPlayer(server, "dev-c", "Charlie three");
    befriend(a, b);
    std::string id = invite(a, b);
    LogCapture log;

    // One attempt by a player who has no right to it: who sends, which event, and the text that
    // the refusal line must contain. The third player c is neither sender nor invitee and fails at
    // all of them.
    struct Wrong {
        DuelPlayer* who;
        const char* event;
        const char* reason;
    } wrong[] = {
        {&a, "davetKabul", "not the invitee"},
        {&a, "davetRed", "not the invitee"},
        {&b, "davetIptal", "not the sender"},
        {&c, "davetKabul", "not the invitee"},
        {&c, "davetRed", "not the invitee"},
        {&c, "davetIptal", "not the sender"},
        {&c, "gameInviteAcceptWithNotification", "not the invitee"},
    };
    // Players a and b reconnect during this loop, and yet the same id can be declined below: a
    // pending invitation belongs to the players, not to the connection it was made on.
    for (const Wrong& w : wrong) {
        w.who->freshConnection(server);
        std::size_t mark = log.lineCount();
        (*w.who)->emit(w.event, {{"davetID", id}});
        (*w.who)->sync();
        EXPECT_EQ(refusals(log, mark, w.reason), 1) << w.event;
    }
    a->sync();
    b->sync();
    // None of the seven wrong attempts may have ended the invitation, so neither side has been
    // told to clear its popup.
    EXPECT_FALSE(a->hasQueued("davetPopupTemizle"));
    EXPECT_FALSE(b->hasQueued("davetPopupTemizle"));

    // Declined by the invitee: it ends for both, and cannot be accepted afterwards.
    b->emit("davetRed", {{"davetID", id}});
    // Waiting on both sides also takes the two events out of the queues, so the cancellation below
    // has to produce its own.
    EXPECT_TRUE(a->waitFor("davetPopupTemizle"));
    EXPECT_TRUE(b->waitFor("davetPopupTemizle"));
    b.freshConnection(server);
    std::size_t mark = log.lineCount();
    b->emit("davetKabul", {{"davetID", id}});
    b->sync();
    EXPECT_EQ(refusals(log, mark, "no such invitation"), 1);
    EXPECT_FALSE(a->hasQueued("gameStart"));

    // Cancelled by the sender.
    id = invite(a, b);
    a->emit("davetIptal", {{"davetID", id}});
    EXPECT_TRUE(a->waitFor("davetPopupTemizle"));
    EXPECT_TRUE(b->waitFor("davetPopupTemizle"));
    b.freshConnection(server);
    // A new mark is needed because the same reason was already logged for the declined invitation.
    // Counting from the old one would give 2.
    mark = log.lineCount();
    b->emit("davetKabul", {{"davetID", id}});
    b->sync();
    EXPECT_EQ(refusals(log, mark, "no such invitation"), 1);

    // Only friends; never oneself; a new invitation of a sender replaces its pending one.
    struct Refused {
        // Recipients that must be refused: a stranger, the sender, and an id that no player of
        // this test has.
        std::string to;
        const char* reason;
    } refused[] = {{c.id, "not a friend"}, {a.id, "oneself"}, {"999999", "no such player"}};
    for (const Refused& r : refused) {
        a.freshConnection(server);
        mark = log.lineCount();
        a->emit("davetGonder", {{"id", r.to}});
        a->sync();
        EXPECT_EQ(refusals(log, mark, r.reason), 1) << r.reason;
    }
    c->sync();
    EXPECT_FALSE(c->hasQueued("davetGeldi"));
    std::string older = invite(a, b);
    std::string newer = invite(a, b);
    EXPECT_NE(older, newer);
    b.freshConnection(server);
    mark = log.lineCount();
    b->emit("davetKabul", {{"davetID", older}});
    b->sync();
    // A replaced invitation is refused like one that was declined or cancelled: its id is simply
    // no longer known.
    EXPECT_EQ(refusals(log, mark, "no such invitation"), 1);
}

TEST_F(DuelInvitationTest, AnUnansweredInvitationExpires) {
    server.settings().inviteTimeoutSeconds = 0.2;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    befriend(a, b);
    std::string id = invite(a, b);
    // Neither player has sent anything since the invitation, so the timeout of 0.2 s alone clears
    // both popups.
    EXPECT_TRUE(a->waitFor("davetPopupTemizle"));
    EXPECT_TRUE(b->waitFor("davetPopupTemizle"));
    LogCapture log;
    b->emit("davetKabul", {{"davetID", id}});
    b->sync();
    EXPECT_EQ(refusals(log, 0, "no such invitation"), 1);
    EXPECT_FALSE(b->hasQueued("gameStart"));
}

TEST_F(DuelInvitationTest, AFriendWhoIsNotConnectedGetsAPushAndAcceptsFromIt) {
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    befriend(a, b);
    // Drops the connection but keeps the player's id, with which b comes back further down.
    b.client.reset();
    // The server may notice the closed connection a little later, and until then it treats b as
    // online. The invitation is therefore sent again until the answer for an absent friend comes
    // within 200 ms.
    ASSERT_TRUE(waitUntil([&] {
        a->emit("davetGonder", {{"id", b.id}});
        return a->waitFor("playerOfflineSendedNotification", std::chrono::milliseconds(200))
            .has_value();
    }));
    // The message waits in the outbox for the push service, with the invitation id.
    EXPECT_EQ(readDatabase(database(), "SELECT COUNT(*) FROM push_outbox WHERE player_id = " +
                                           b.id + " AND notification_type = 'game_invite'"),
              1);
    std::string gameId;
    std::string sender;
    {
        Database db(database());
        Statement stmt = db.prepare("SELECT game_id, sender_name FROM push_outbox");
        ASSERT_TRUE(stmt.step());
        gameId = stmt.columnText(0);
        sender = stmt.columnText(1);
    }
    EXPECT_EQ(sender, "Alpha one");

    b.reconnect(server);
    // The id from the stored message is all that b has to go on, as after tapping the
    // notification. From here on it runs like an ordinary acceptance.
    b->emit("gameInviteAcceptWithNotification", {{"davetID", gameId}});
    EXPECT_TRUE(a->waitFor("davetPopupTemizle"));
    auto forA = a->waitFor("gameStart");
    auto forB = b->waitFor("gameStart");
    ASSERT_TRUE(forA && forB);
    EXPECT_EQ((*forB)["rakipID"], a.id);
}

TEST_F(DuelInvitationTest, ARematchInvitesTheLastOpponentOnly) {
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    DuelPlayer c = newPlayer(server, "dev-c", "Charlie three");
    LogCapture log;
    a->emit("sendRevenge", {{"id", b.id}});  // before any duel
    a->sync();
    EXPECT_EQ(refusals(log, 0, "not the last opponent"), 1);

    matchInQueue(a, b);
    openDuelScreen(*a);
    openDuelScreen(*b);
    waitForStart(*a);
    // Leaving ends the duel for both. Waiting for both results makes sure that it is over, and the
    // last opponents known, before a rematch is asked for.
    a->emit("iWantLeaveMultiGame");
    ASSERT_TRUE(b->waitFor("gameOver"));
    ASSERT_TRUE(a->waitFor("gameOver"));

    std::size_t mark = log.lineCount();
    // Player c exists and is connected, but b's last duel was against a.
    b->emit("sendRevenge", {{"id", c.id}});
    b->sync();
    EXPECT_EQ(refusals(log, mark, "not the last opponent"), 1);
    EXPECT_FALSE(c->hasQueued("davetGeldi"));

    // Not friends, and still the rematch goes.
    b->emit("sendRevenge", {{"id", a.id}});
    // A rematch travels as an ordinary invitation, with the same popups, the same id and the same
    // acceptance.
    auto incoming = a->waitFor("davetGeldi");
    auto sent = b->waitFor("davetBasarili");
    ASSERT_TRUE(incoming && sent);
    EXPECT_EQ((*incoming)["username"], "Bravo two");
    a->emit("davetKabul", {{"davetID", (*incoming)["davetID"]}});
    auto forB = b->waitFor("gameStart");
    ASSERT_TRUE(forB);
    EXPECT_EQ((*forB)["rakipID"], a.id);
    EXPECT_EQ((*forB)["isFriend"], "0");
    EXPECT_TRUE(a->waitFor("gameStart"));
}

TEST_F(DuelInvitationTest, TheBotTakesARematchItself) {
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    a->emit("multiplayerSirayaEkle");
    auto start = a->waitFor("gameStart");
    ASSERT_TRUE(start);
    // The bot is addressed by an id like any other opponent, and the rematch sends this id back.
    const std::string bot = (*start)["rakipID"];
    openDuelScreen(*a);
    waitForStart(*a);
    a->emit("iWantLeaveMultiGame");
    ASSERT_TRUE(a->waitFor("gameOver"));

    a->emit("sendRevenge", {{"id", bot}});
    auto sent = a->waitFor("davetBasarili");
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)["username"], (*start)["rakipUsername"]);
    // The test sends nothing after "sendRevenge", so the acceptance that clears the popup and
    // starts the duel comes from the bot's side.
    EXPECT_TRUE(a->waitFor("davetPopupTemizle"));
    auto again = a->waitFor("gameStart");
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["rakipID"], bot);
}

}  // namespace
}  // namespace wordsky::server::testing
