// Login paths, nicknames, languages and the connection probe, driven over a real session.
#include <gtest/gtest.h>

#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Each test gets a server of its own, in a temporary directory whose name carries the process id,
// so test processes running side by side do not share files. The minimum version is set before
// start(), and the version strings in the tests below are measured against 1.2.0.
class AccountTest : public ::testing::Test {
  protected:
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-account-" + std::to_string(::getpid()))};
    void SetUp() override {
        server.settings().minClientVersion = "1.2.0";
        server.start();
    }
    // Every call makes a separate client. Two calls followed by logins with the same device id
    // therefore stand for one player coming back on another connection.
    std::unique_ptr<TestClient> connect() {
        return std::make_unique<TestClient>(server.sessionUrl());
    }
};

TEST_F(AccountTest, NewGuestIsAskedForANicknameAndKnownAfterwards) {
    auto first = connect();
    // The device id is what ties the later login to this player; the user id compared further down
    // comes from this first reply.
    json reply = first->loginGuest("device-1", "1.2.0");
    EXPECT_EQ(reply["response"], "trueButNew");
    EXPECT_FALSE(reply["userID"].get<std::string>().empty());
    EXPECT_EQ(reply["username"], "");
    EXPECT_FALSE(reply["character"].get<std::string>().empty()) << "the starting character";

    first->emit("newUserPopup", {{"username", "SkyPilot"}, {"gender", "2"}});
    // An accepted nickname brings no message to wait for, so the test makes a round trip instead.
    // Once sync() has returned, a refusal would already be queued, and hasQueued() can look
    // without waiting.
    first->sync();
    EXPECT_FALSE(first->hasQueued("loginResponse"));  // accepted without a reply

    auto later = connect();
    // "1.3" has only two parts and still passes the 1.2.0 minimum. With a nickname stored, the
    // response is now "true" and no longer "trueButNew".
    json again = later->loginGuest("device-1", "1.3");
    EXPECT_EQ(again["response"], "true");
    EXPECT_EQ(again["userID"], reply["userID"]);
    EXPECT_EQ(again["username"], "SkyPilot");
    EXPECT_EQ(again["character"], "Owl");
}

TEST_F(AccountTest, RepeatedLoginOnOneConnectionGoesStraightToTheMenu) {
    auto client = connect();
    client->registerGuest("device-2", "Repeater");
    // registerGuest() has already logged this connection in, so the same device gets "goMainMenu"
    // here, where a login on a new connection would get "true".
    json reply = client->loginGuest("device-2", "1.2.0");
    EXPECT_EQ(reply["response"], "goMainMenu");
    EXPECT_EQ(reply["character"], "Owl");
}

TEST_F(AccountTest, OldClientVersionsAreToldToUpdate) {
    // Versions compare part by part as numbers, and a missing part counts as zero. "1.10.0" passes
    // because 10 is above 2, although as text it would sort before "1.2.0", and "1.2" equals the
    // minimum. Text that is no version is treated as outdated.
    struct Case {
        const char* version;
        const char* response;
    } cases[] = {{"1.1.9", "versionOutdate"},
                 {"1.2", "trueButNew"},
                 {"1.10.0", "trueButNew"},
                 {"0.9", "versionOutdate"},
                 {"banana", "versionOutdate"}};
    int n = 0;
    for (const Case& c : cases) {
        auto client = connect();
        // Each row logs in with a device id not used before, so no row depends on a player an
        // earlier one created.
        json reply = client->loginGuest("device-v" + std::to_string(n++), c.version);
        EXPECT_EQ(reply["response"], c.response) << c.version;
    }
    auto outdated = connect();
    outdated->loginGuest("device-old", "1.0.0");
    // sync() hands back the connection probe's answer as text: "true" for a connection that holds
    // its player, "false" for one that does not.
    EXPECT_EQ(outdated->sync(), "false");  // an outdated client is not logged in
}

TEST_F(AccountTest, GameServicesAccountAndSocialLoginAreTheirOwnPlayers) {
    auto client = connect();
    client->emit("login", loginPayload("shared-device", "1.2.0", "0", "games-77"));
    json games = *client->waitFor("loginResponse");
    EXPECT_EQ(games["response"], "trueButNew");
    EXPECT_EQ(games["username"], "Player games-77");  // the account's display name is offered

    // This goes out on the connection that is already logged in through game services. It must
    // still be answered as a new player, unlike a repeated guest login, which gets "goMainMenu".
    client->emit("fbLogin", {{"fb_id", "fb-5"},
                             {"fb_first_name", "Ada"},
                             {"fb_last_name", "L"},
                             {"fb_email", "a@example.org"},
                             {"deviceID", "shared-device"}});
    json social = *client->waitFor("loginResponse");
    EXPECT_EQ(social["response"], "trueButNew");
    EXPECT_EQ(social["username"], "Ada");
    EXPECT_NE(social["userID"], games["userID"]);

    // All the logins in this test name "shared-device", so differing user ids show that the device
    // id alone does not merge a guest with the game services account.
    auto guest = connect();
    EXPECT_NE(guest->loginGuest("shared-device", "1.2.0")["userID"], games["userID"]);
}

TEST_F(AccountTest, NicknameRules) {
    auto owner = connect();
    owner->registerGuest("device-owner", "TakenName");
    // Length is counted in characters, from 5 to 20, so the nine-byte name with seven characters
    // fits. The order of rows matters: the lower-case "çilekçi" has to be accepted first, or its
    // capital form would not be taken yet.
    struct Case {
        std::string nickname;
        bool accepted;
    } cases[] = {
        {"abcd", false},                // four characters
        {"abcde", true},                // five
        {std::string(20, 'x'), true},   // twenty
        {std::string(21, 'y'), false},  // twenty-one
        {"takenname", false},           // taken, other case
        {"TAKENNAME", false},
        {"ab\"cde", false},  // a quote would not survive the client's reading
        {" spaced", false},
        {"\xc3\xa7ilek\xc3\xa7i", true},                // "çilekçi": seven characters, nine bytes
        {"\xc3\x87ILEK\xc3\x87I", false},               // the same in capitals
        {"Taken\u200bName", false},                     // an invisible character
        {"\u202eemaNnekaT", false},                     // a right-to-left override
        {"Taken\u2028Name", false},                     // a line separator
        {"\uff34\uff41\uff4b\uff45\uff4eName", false},  // "TakenName" in full-width letters
    };
    int n = 0;
    for (const Case& c : cases) {
        auto client = connect();
        // A device of its own for each row means that each nickname is asked for by a player who
        // has none.
        client->loginGuest("device-nick-" + std::to_string(n++), "1.2.0");
        client->emit("newUserPopup", {{"username", c.nickname}, {"gender", "1"}});
        client->sync();
        if (c.accepted) {
            EXPECT_FALSE(client->hasQueued("loginResponse")) << c.nickname;
        } else {
            // The sync() above has already brought in whatever the server sent, so a zero timeout
            // is enough to fetch the refusal.
            auto reply = client->waitFor("loginResponse", std::chrono::milliseconds(0));
            ASSERT_TRUE(reply) << c.nickname;
            EXPECT_EQ((*reply)["response"], "alreadyNickname") << c.nickname;
        }
    }
}

// A refusal must leave the connection logged in and still without a nickname, so that a second
// newUserPopup works without another login. "abc" is too short; "abcdef" is then read back through
// a new connection, which shows it was stored.
TEST_F(AccountTest, RefusedNicknameCanBeRetried) {
    auto client = connect();
    client->loginGuest("device-retry", "1.2.0");
    client->emit("newUserPopup", {{"username", "abc"}, {"gender", "1"}});
    EXPECT_EQ((*client->waitFor("loginResponse"))["response"], "alreadyNickname");
    client->emit("newUserPopup", {{"username", "abcdef"}, {"gender", "1"}});
    client->sync();
    EXPECT_FALSE(client->hasQueued("loginResponse"));
    auto again = connect();
    EXPECT_EQ(again->loginGuest("device-retry", "1.2.0")["username"], "abcdef");
}

TEST_F(AccountTest, CheckConnectionKnowsOnlyTheLatestConnectionOfAPlayer) {
    auto first = connect();
    // Before a login the probe is answered too, with "false"; it is not refused as an event
    // needing a player.
    EXPECT_EQ(first->sync(), "false");
    first->registerGuest("device-cc", "Connector");
    EXPECT_EQ(first->sync(), "true");

    auto second = connect();
    second->loginGuest("device-cc", "1.2.0");
    EXPECT_EQ(second->sync(), "true");
    EXPECT_EQ(first->sync(), "false");  // the player moved to the new connection
}

TEST_F(AccountTest, TargetLanguageOfTheSessionDecidesWherePortfolioCountsGo) {
    auto client = connect();
    // The counts follow the language at the time of each click. The right answer goes to language
    // 1. After the change to 2 the first wrong answer goes there, and so does the second, because
    // the change to 6 has no effect: language 2 ends with two wrong answers. The native language
    // plays no part.
    client->registerGuest("device-lang", "Polyglot");  // target language 1
    client->emit("iClickedSingleTrue", {{"kelime_id", "3"}});
    client->emit("changeTargetLanguage", {{"targetLanguage", "2"}});
    client->emit("iClickedSingleFalse", {{"kelime_id", "3"}});
    client->emit("changeTargetLanguage", {{"targetLanguage", "6"}});  // cannot be learned: ignored
    client->emit("iClickedSingleFalse", {{"kelime_id", "3"}});
    client->emit("changeNativeLanguage", {{"nativeLanguage", "4"}});
    client->emit("getPortfolyo");
    json portfolio = *client->waitFor("Portfolyo");
    EXPECT_EQ(portfolio["singlePortfolyo"],
              json::parse(R"([{"kelime_id":3,"language_id":1,"dogru":1,"yanlis":0},
                              {"kelime_id":3,"language_id":2,"dogru":0,"yanlis":2}])"));
    // Single-player clicks must not leak into the multiplayer counts.
    EXPECT_EQ(portfolio["multiPortfolyo"], json::array());
}

TEST_F(AccountTest, PushTokenAndTrackingEventsAreAccepted) {
    LogCapture log;
    auto client = connect();
    client->registerGuest("device-push", "Notified");
    // The mark is taken after registration, so that only lines written for the events below are
    // searched.
    std::size_t mark = log.lineCount();
    client->emit("myFCMToken", {{"fcmToken", "token-abc"}});
    // The value is text with single quotes, which is not valid JSON, and it must still be
    // accepted.
    client->emit("playerEvent", {{"event", "{'key':'1','data':[]}"}});
    client->emit("iLeaveGame");
    client->emit("iBackGame");
    client->sync();
    for (const auto& line : log.linesSince(mark)) {
        EXPECT_EQ(line.find("refused"), std::string::npos) << line;
        EXPECT_EQ(line.find("token-abc"), std::string::npos) << "the push token must not be logged";
    }
}

}  // namespace
}  // namespace wordsky::server::testing
