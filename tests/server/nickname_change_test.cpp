// Nickname changes from the profile: free changes first, then a price in rubies, under the
// rules of the first nickname; every refusal leaves name, balance and free changes as they were.
#include <gtest/gtest.h>

#include <set>

#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Drives the nickname events of a running server over real connections and judges each change by
// the answer, the free changes left and the nickname a fresh login returns. SetUp() starts a new
// server for each test, with small limits that can be used up in a few requests. The helpers send
// one request and wait for its reply, so they need a connection whose player is logged in.
// storedNickname() logs the device in on another connection, which takes the player away from the
// first one; a test that goes on with its old client must log it in again.
class NicknameChangeTest : public ::testing::Test {
  protected:
    // The process id in the folder's name keeps test processes that run at the same time apart.
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-nickchange-" + std::to_string(::getpid()))};
    void SetUp() override {
        // Set before start(), and sized so that one walk reaches every outcome: two free changes,
        // then 50 rubies from the code pay for one change at 30 and leave 20, too few for another.
        server.settings().freeNicknameChanges = 2;
        server.settings().nicknameChangePrice = 30;
        server.settings().promoCodes = parsePromoCodes(json::parse(R"([
            {"code": "RUBY50", "gifts": [{"type": "ruby", "value": 50}]}
        ])"));
        server.start();
    }
    std::unique_ptr<TestClient> connect() {
        return std::make_unique<TestClient>(server.sessionUrl());
    }

    // The server sends the count as text, so tests compare with "2" and not with 2. A missing
    // reply becomes "no answer", which fails the comparison with a readable message instead of
    // reading an empty reply.
    static std::string freeChanges(TestClient& client) {
        client.emit("getChangeNicknameFree");
        auto reply = client.waitFor("changeNickFree");
        return reply ? (*reply)["changeNickFree"].get<std::string>() : "no answer";
    }
    // Returns "true" for a change that was made, otherwise the reason for the refusal, such as
    // "alreadyNickname".
    static std::string change(TestClient& client, const std::string& nickname) {
        client.emit("changeNickname", {{"nickname", nickname}});
        auto reply = client.waitFor("changedNickname");
        return reply ? (*reply)["response"].get<std::string>() : "no answer";
    }
    static std::string rubies(TestClient& client) {
        client.emit("getTPandRuby");
        auto reply = client.waitFor("myTPandRuby");
        return reply ? (*reply)["ruby"].get<std::string>() : "no answer";
    }
    /// The nickname a fresh login of the device is greeted with.
    std::string storedNickname(const std::string& deviceId) {
        // The connection closes when this returns. The default stands in only when the login reply
        // has no username at all; a player who never chose a nickname gives an empty string.
        auto client = connect();
        return client->loginGuest(deviceId).value("username", "no answer");
    }
};

// One player goes through the whole price list. The order matters: each step relies on the free
// changes and rubies that the steps before it left.
TEST_F(NicknameChangeTest, FreeChangesFirstThenRubies) {
    auto client = connect();
    client->registerGuest("dev-nick-1", "FirstName");
    EXPECT_EQ(freeChanges(*client), "2");

    EXPECT_EQ(change(*client, "SecondName"), "true");
    EXPECT_EQ(freeChanges(*client), "1");
    // Single quotes and SQL are ordinary characters of a nickname and are stored as typed.
    EXPECT_EQ(change(*client, "O'Neil'); --"), "true");
    EXPECT_EQ(storedNickname("dev-nick-1"), "O'Neil'); --");
    client->loginGuest("dev-nick-1");  // the check above moved the player away
    EXPECT_EQ(freeChanges(*client), "0");

    // No free change is left and the new player has no rubies yet. The later balance confirms
    // that: 0 + 50 - 30 = 20.
    EXPECT_EQ(change(*client, "FourthName"), "elmasNotEnough");
    EXPECT_EQ(storedNickname("dev-nick-1"), "O'Neil'); --");
    client->loginGuest("dev-nick-1");

    client->emit("promoCode", {{"code", "RUBY50"}});
    // Asserted rather than expected, because the steps after it need these 50 rubies.
    ASSERT_EQ((*client->waitFor("promoCode"))["response"], "true");
    EXPECT_EQ(change(*client, "FourthName"), "true");
    EXPECT_EQ(rubies(*client), "20");
    // A paid change leaves the free count at 0 and does not push it below.
    EXPECT_EQ(freeChanges(*client), "0");
    // 20 rubies do not pay for another.
    EXPECT_EQ(change(*client, "FifthName"), "elmasNotEnough");
    EXPECT_EQ(rubies(*client), "20");
    EXPECT_EQ(storedNickname("dev-nick-1"), "FourthName");

    // The names given up are free for others again.
    auto other = connect();
    // Written in lower case although "SecondName" was given up. Names are compared without case,
    // so this succeeds only if the old name was released for every spelling.
    other->registerGuest("dev-nick-2", "secondname");
    EXPECT_EQ(storedNickname("dev-nick-2"), "secondname");
}

// The same player asks for one bad nickname after another, so a refusal that used up a free change
// would also show in the cases after it.
TEST_F(NicknameChangeTest, RefusedNicknamesChangeNothing) {
    auto holder = connect();
    holder->registerGuest("dev-holder", "TakenName");
    auto cyrillicHolder = connect();
    cyrillicHolder->registerGuest("dev-cyr", "пилоты");
    auto client = connect();
    client->registerGuest("dev-refused", "MyOwnName");

    // The names that clash cover the ways two spellings count as one: another case, Cyrillic case
    // and full-width letters, here those of "TakenName". The right-to-left case is "SkyPilot"
    // spelled backwards behind a character that turns the display round, so it would look like the
    // plain name.
    struct Case {
        const char* label;
        std::string nickname;
        const char* response;
    } cases[] = {
        {"taken", "TakenName", "alreadyNickname"},
        {"taken in another case", "tAKENnAME", "alreadyNickname"},
        {"taken, Cyrillic in another case", "ПИЛОТЫ", "alreadyNickname"},
        {"taken, in full-width letters", "\uff34\uff41\uff4b\uff45\uff4e\uff2e\uff41\uff4d\uff45",
         "alreadyNickname"},
        {"the player's own", "MyOwnName", "alreadyNickname"},
        {"four characters", "abcd", "invalidNickname"},
        {"twenty-one characters", std::string(21, 'n'), "invalidNickname"},
        {"10,000 characters", std::string(10000, 'n'), "invalidNickname"},
        {"double quote", "Sky\"Pilot", "invalidNickname"},
        {"backslash", "Sky\\Pilot", "invalidNickname"},
        {"control character", "Sky\x01Pilot", "invalidNickname"},
        {"line break", "Sky\nPilot", "invalidNickname"},
        {"delete character", "Sky\x7FPilot", "invalidNickname"},
        {"zero-width space", "Sky\u200bPilot", "invalidNickname"},
        {"right-to-left override", "\u202etoliPykS", "invalidNickname"},
        {"ideographic space at the end", "SkyPilot\u3000", "invalidNickname"},
        {"space in front", " SkyPilot", "invalidNickname"},
        {"space at the end", "SkyPilot ", "invalidNickname"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the counts below belong to this request alone.
        LogCapture log;
        EXPECT_EQ(change(*client, c.nickname), c.response) << c.label;
        EXPECT_EQ(freeChanges(*client), "2") << c.label;
        // A nickname that breaks the rules is an ordinary request with an answer: it is logged as
        // a nickname change, not as a refused event.
        EXPECT_EQ(log.linesWith("event_refused").size(), 0u) << c.label;
        EXPECT_EQ(log.linesWith("nickname_change").size(), 1u) << c.label;
    }
    EXPECT_EQ(storedNickname("dev-refused"), "MyOwnName");
    EXPECT_EQ(storedNickname("dev-holder"), "TakenName");
}

// The name clashes only with the player's own, so a new case is accepted and costs a free change
// like any other. The exact same spelling is refused in the table above.
TEST_F(NicknameChangeTest, OnlyTheCaseOfTheOwnNicknameMayChange) {
    auto client = connect();
    client->registerGuest("dev-case", "CaseName");
    EXPECT_EQ(change(*client, "casename"), "true");
    EXPECT_EQ(freeChanges(*client), "1");
    EXPECT_EQ(storedNickname("dev-case"), "casename");
}

TEST_F(NicknameChangeTest, TwoPlayersAskingForOneNameAtOnceOneGetsIt) {
    auto first = connect();
    first->registerGuest("dev-race-1", "RacerOne");
    auto second = connect();
    second->registerGuest("dev-race-2", "RacerTwo");
    // Both requests go out before either answer is read, so that they can meet in the server. The
    // spellings differ only in case and so stand for one name.
    first->emit("changeNickname", {{"nickname", "Contested"}});
    second->emit("changeNickname", {{"nickname", "contested"}});
    auto a = first->waitFor("changedNickname");
    auto b = second->waitFor("changedNickname");
    ASSERT_TRUE(a && b);
    // Which player wins is left open. The sorted set compares the two answers without regard to
    // who got which.
    std::multiset<std::string> answers = {(*a)["response"], (*b)["response"]};
    EXPECT_EQ(answers, (std::multiset<std::string>{"alreadyNickname", "true"}));
}

TEST_F(NicknameChangeTest, BadRequestsAreRefusedWithOneLineAndNoAnswer) {
    connect()->registerGuest("dev-bad-nick", "SteadyName");
    // This device has logged in but has no nickname yet, the state that the last two cases need.
    ASSERT_EQ(connect()->loginGuest("dev-newcomer")["response"], "trueButNew");

    struct Case {
        const char* label;
        const char* device;
        const char* event;
        json data;
    } cases[] = {
        {"missing nickname", "dev-bad-nick", "changeNickname", json::object()},
        {"nickname as a number", "dev-bad-nick", "changeNickname", {{"nickname", 12345}}},
        {"nickname as an object", "dev-bad-nick", "changeNickname", {{"nickname", {{"a", 1}}}}},
        {"nickname as null", "dev-bad-nick", "changeNickname", {{"nickname", nullptr}}},
        // The first nickname is the new-player step's; a change needs one to change.
        {"change before a first nickname",
         "dev-newcomer",
         "changeNickname",
         {{"nickname", "Shortcut"}}},
        {"free changes before a first nickname", "dev-newcomer", "getChangeNicknameFree",
         json::object()},
    };
    for (const Case& c : cases) {
        // Each on a connection of its own: the refusals repeated on one are counted, not
        // written each.
        auto from = connect();
        from->loginGuest(c.device);
        // Opened after the login, so that only lines from the event itself are counted.
        LogCapture log;
        from->emit(c.event, c.data);
        // Silence can only be checked after a later request has been answered: by then a reply to
        // the event would be in the queue.
        from->sync();
        EXPECT_FALSE(from->hasQueued("changedNickname")) << c.label;
        EXPECT_FALSE(from->hasQueued("changeNickFree")) << c.label;
        EXPECT_EQ(log.linesWith("event_refused").size(), 1u) << c.label;
    }
    auto client = connect();
    client->loginGuest("dev-bad-nick");
    EXPECT_EQ(freeChanges(*client), "2");
    EXPECT_EQ(storedNickname("dev-bad-nick"), "SteadyName");
    // Empty and not "Shortcut": the refused change did not serve as a first nickname.
    EXPECT_EQ(storedNickname("dev-newcomer"), "");
}

}  // namespace
}  // namespace wordsky::server::testing
