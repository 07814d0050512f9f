// Characters on the server: the owned list, putting a character into use, buying one in TP or
// rubies, and what bad requests leave behind.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "duel_support.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Holds one registered player whose starting balances are fixed before start(), so the sums in the
// tests can be worked out by hand. The helpers turn a missing reply into a value that no test
// expects, so a timeout shows up as a failed comparison and not as an exception.
class CharacterEvents : public ::testing::Test {
  protected:
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-characters-" + std::to_string(::getpid()))};
    std::unique_ptr<TestClient> client;

    void SetUp() override {
        server.settings().initialTp = 1000;
        server.settings().initialRuby = 40;
        server.start();
        client = std::make_unique<TestClient>(server.sessionUrl());
        client->registerGuest("dev-chars", "Collector");
    }
    // Takes the connection as a parameter, so the list can be asked for by any client. The names
    // keep the order of the reply, which the tests compare as it stands; no reply gives an empty
    // list.
    std::vector<std::string> owned(TestClient& from) {
        from.emit("sahipOlduguKarakterListesiGetir");
        json reply = from.waitFor("sahipOldugunKarakterler").value_or(json::object());
        std::vector<std::string> names;
        for (const json& entry : reply.value("karakterListesi", json::array()))
            names.push_back(entry.value("name", "?"));
        return names;
    }
    // "none" stands for no answer within the wait. The server's answer is returned whole, so a
    // test can check the new TP balance along with the response.
    json buy(const std::string& name) {
        client->emit("karakterSatinal", {{"characterName", name}});
        return client->waitFor("karakterSatinalResponse").value_or(json{{"response", "none"}});
    }
    json use(const std::string& name) {
        client->emit("karakterKullan", {{"characterName", name}});
        return client->waitFor("karakterKullanResponse").value_or(json{{"response", "none"}});
    }
    // Balances arrive as text, which is why the expected values below are written "1000" and not
    // 1000.
    json balances() {
        client->emit("getTPandRuby");
        return client->waitFor("myTPandRuby").value_or(json::object());
    }
};

TEST_F(CharacterEvents, ANewPlayerOwnsTheDefaultAndBuysInTpThenInRubies) {
    EXPECT_EQ(owned(*client), std::vector<std::string>{"Owl"});
    EXPECT_EQ(balances(), (json{{"tp", "1000"}, {"ruby", "40"}})) << "the starting balances";

    // Prices of the shipped list: Fox, Cat and Dog 500 TP or 30 rubies, Unicorn 5000 or 250.
    struct Step {
        const char* character;
        const char* response;
        const char* newTp;
        // newTp is what the purchase reply itself must say; tp and ruby are what a separate
        // balance request must say afterwards. Checking both catches a reply that disagrees with
        // what is stored.
        const char* tp;
        const char* ruby;
    } steps[] = {
        {"Fox", "true", "500", "500", "40"},      {"Fox", "already", "500", "500", "40"},
        {"Owl", "already", "500", "500", "40"},   {"Cat", "true", "0", "0", "40"},
        {"Dog", "true", "0", "0", "10"},  // no TP left: its ruby price
        {"Unicorn", "notEnough", "0", "0", "10"}, {"Rabbit", "notEnough", "0", "0", "10"},
    };
    // Fox takes 1000 TP to 500, and asking again costs nothing. Cat takes the last 500. Dog costs
    // 500 TP, which are gone, so 30 of the 40 rubies pay for it. The 10 left cover neither Unicorn
    // at 250 nor Rabbit at 35, and a refusal leaves both balances alone.
    for (const Step& s : steps) {
        json reply = buy(s.character);
        EXPECT_EQ(reply, (json{{"response", s.response}, {"newTP", s.newTp}})) << s.character;
        EXPECT_EQ(balances(), (json{{"tp", s.tp}, {"ruby", s.ruby}})) << s.character;
    }
    // List order, whatever the order bought; a purchase does not put the character into use.
    EXPECT_EQ(owned(*client), (std::vector<std::string>{"Owl", "Fox", "Cat", "Dog"}));
    EXPECT_EQ(client->loginGuest("dev-chars")["character"], "Owl");
}

TEST_F(CharacterEvents, OnlyAnOwnedCharacterGoesIntoUseAndTheNextLoginTellsIt) {
    // The purchase has to come first. Because it does not put Fox into use, the first use request
    // below gets "true" and only the second "already".
    ASSERT_EQ(buy("Fox")["response"], "true");
    struct Step {
        const char* character;
        const char* response;
    } steps[] = {
        {"Fox", "true"}, {"Fox", "already"}, {"Tiger", "notOwned"},
        {"Owl", "true"}, {"Fox", "true"},
    };
    // The steps depend on their order: each starts from the character that the one before left in
    // use. They end on Fox, the character the login below must report.
    for (const Step& s : steps) {
        EXPECT_EQ(use(s.character),
                  (json{{"response", s.response}, {"characterName", s.character}}))
            << s.character;
    }
    // Logging in on another connection shows that the choice was kept with the player and not just
    // in the first session.
    TestClient again(server.sessionUrl());
    EXPECT_EQ(again.loginGuest("dev-chars")["character"], "Fox");
}

TEST_F(CharacterEvents, BadRequestsChangeNothingAndWriteOneLine) {
    // These are refused without a reply, unlike Rabbit, which is on the list but too dear and gets
    // "notEnough". They cover names outside the list, quotes in a name, a very long name, wrong
    // types, a wrong key and an empty payload.
    const json cases[] = {
        {{"characterName", "Dragon"}},
        {{"characterName", "fox"}},  // names match exactly
        {{"characterName", ""}},
        {{"characterName", "Fox' OR '1'='1"}},
        {{"characterName", std::string(10000, 'F')}},
        {{"characterName", 2}},
        {{"characterName", json::array({"Fox"})}},
        {{"name", "Fox"}},
        json::object(),
    };
    for (const char* event : {"karakterSatinal", "karakterKullan"}) {
        for (const json& data : cases) {
            // Each on a connection of its own: refusals repeated on one are counted.
            TestClient from(server.sessionUrl());
            from.loginGuest("dev-chars");
            // Created after the login, so the single line expected below can only come from the
            // request.
            LogCapture log;
            from.emit(event, data);
            from.sync();
            // Both events are answered under their own name with "Response" added, so one
            // expression serves for the two.
            EXPECT_FALSE(from.hasQueued(std::string(event) + "Response")) << event << data.dump();
            EXPECT_EQ(log.linesWith("event_refused").size(), 1u) << event << data.dump();
        }
    }
    // Before login, too.
    for (const char* event :
         {"karakterSatinal", "karakterKullan", "sahipOlduguKarakterListesiGetir"}) {
        TestClient stranger(server.sessionUrl());
        LogCapture log;
        // The list request needs no character name; it gets one here only because the loop shares
        // its payload. What is tested is that the missing login stops each event.
        stranger.emit(event, {{"characterName", "Fox"}});
        stranger.sync();
        EXPECT_EQ(log.linesWith("not logged in").size(), 1u) << event;
        EXPECT_FALSE(stranger.hasQueued("karakterSatinalResponse")) << event;
    }
    // The connections above logged in as this same player and so took the player over. The
    // fixture's client has to log in again before it can ask for balances.
    client->loginGuest("dev-chars");
    EXPECT_EQ(balances(), (json{{"tp", "1000"}, {"ruby", "40"}}));
    EXPECT_EQ(owned(*client), std::vector<std::string>{"Owl"});
}

TEST_F(CharacterEvents, TwoHundredPurchasesAtOnceSpendEachPriceOnce) {
    // 200 emits on one connection, none waiting for its answer: 1000 TP and 40 rubies buy Fox
    // (500 TP), Cat (the other 500) and Dog (30 rubies), once each.
    const char* wanted[] = {"Fox", "Cat", "Dog", "Rabbit"};
    // Each name is asked for 50 times. The first round buys Fox, Cat and Dog, leaving 0 TP and 10
    // rubies when Rabbit comes up. That gives 3 times "true", 3 x 49 = 147 times "already" and 50
    // times "notEnough".
    for (int i = 0; i < 200; ++i)
        client->emit("karakterSatinal", {{"characterName", wanted[i % 4]}});
    // Only the number of equal answers matters here, so a multiset is enough and the order of
    // arrival is not checked.
    std::multiset<std::string> answers;
    for (int i = 0; i < 200; ++i) {
        auto reply = client->waitFor("karakterSatinalResponse", std::chrono::seconds(20));
        // Stops at the first missing answer; going on could mean waiting 20 seconds for each of
        // the rest.
        ASSERT_TRUE(reply) << "answer " << i;
        answers.insert((*reply)["response"].get<std::string>());
    }
    EXPECT_EQ(answers.count("true"), 3u);
    EXPECT_EQ(answers.count("already"), 147u);
    EXPECT_EQ(answers.count("notEnough"), 50u) << "Rabbit, 600 TP or 35 rubies";
    EXPECT_EQ(balances(), (json{{"tp", "0"}, {"ruby", "10"}}));
    // Counted in the database itself: one row for each purchase. The default character is owned
    // without a row, so the count is 3 although the player owns four.
    EXPECT_EQ(
        countFromOutside(server.settings().databasePath, "SELECT COUNT(*) FROM player_characters"),
        3);
}

TEST_F(CharacterEvents, APlayerWhoseCharacterLeftTheListGetsTheDefaultAtTheNextLogin) {
    // As players stored before the list: their character, "Explorer", had no picture.
    writeDatabase(server.settings().databasePath, "UPDATE players SET character = 'Explorer'");
    TestClient again(server.sessionUrl());
    EXPECT_EQ(again.loginGuest("dev-chars")["character"], "Owl");
    // The login must also store the replacement; a corrected reply over an unchanged row would
    // fail here.
    EXPECT_EQ(countFromOutside(server.settings().databasePath,
                               "SELECT COUNT(*) FROM players WHERE character = 'Owl'"),
              1);
}

// The default character is a setting checked at start against the list, and the list is the
// client's own file.
TEST(CharacterCatalogAtStart, ADefaultCharacterOutsideTheListOrAMissingListStopsTheStart) {
    struct Case {
        const char* label;
        std::string defaultCharacter;
        bool removeList;
        // A part of the exception's text. It tells the reasons apart, so a start that fails for
        // something else does not pass.
        const char* message;
    } cases[] = {
        {"no picture", "Explorer", false, "\"default_character\" is \"Explorer\""},
        {"case differs", "owl", false, "not in the character list"},
        {"no list", "Owl", true, "cannot read"},
    };
    for (const Case& c : cases) {
        ServerFixture server{std::filesystem::temp_directory_path() /
                             ("wsk-char-start-" + std::to_string(::getpid()))};
        // Both the setting and the file are changed before start(), since that is where the list
        // is read and the default looked up in it.
        server.settings().defaultCharacter = c.defaultCharacter;
        if (c.removeList)
            std::filesystem::remove(server.settings().resourcesDir / "Economy/characters.json");
        // Caught by hand because the message is checked as well as the type. ADD_FAILURE does not
        // end the test, so the remaining rows still run if one server starts when it should not.
        try {
            server.start();
            ADD_FAILURE() << c.label << ": the server started";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.label << ": " << e.what();
        }
    }
}

TEST(CharacterCatalogAtStart, ABadEntryIsLeftOutWithOneLineAndTheRestIsSold) {
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-char-list-" + std::to_string(::getpid()))};
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // whole file is on disk before start() reads it.
    std::ofstream(server.settings().resourcesDir / "Economy/characters.json") << R"({"characters": [
        {"id": 1, "name": "Owl", "tp": 0, "ruby": 0},
        {"id": 2, "name": "Fox", "tp": -5, "ruby": 1},
        {"id": 3, "name": "Cat", "tp": 2.5, "ruby": 1},
        {"id": 4, "name": "Dog", "tp": 10, "ruby": 1}]})";
    server.settings().initialTp = 100;
    LogCapture log;
    server.start();
    // Fox has a negative price and Cat a fractional one, which makes two lines. Owl has to stay
    // valid, since a default character outside the list would stop the start.
    EXPECT_EQ(log.linesWith("catalog_issue").size(), 2u);
    TestClient client(server.sessionUrl());
    client.registerGuest("dev-list", "Lister");
    for (const char* left : {"Fox", "Cat"}) {
        // An entry left out behaves like a name that was never on the list: the request is refused
        // without a reply.
        client.emit("karakterSatinal", {{"characterName", left}});
        client.sync();
        EXPECT_FALSE(client.hasQueued("karakterSatinalResponse")) << left;
    }
    // The valid entry after the bad ones is still for sale at the price in this file: 100 TP minus
    // 10 leaves 90.
    client.emit("karakterSatinal", {{"characterName", "Dog"}});
    EXPECT_EQ(client.waitFor("karakterSatinalResponse").value_or(json::object()),
              (json{{"response", "true"}, {"newTP", "90"}}));
}

}  // namespace
}  // namespace wordsky::server::testing
