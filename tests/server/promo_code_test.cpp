// Promotion codes: the answers, one redemption per player and code whatever arrives at once,
// every kind of gift granted in the same transaction as the redemption, and the seeded codes.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "faulty_disk.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// In the test words, category 3 is "A1 LEVEL" and episode 8 the first of "A2 LEVEL".
const char* kTable = R"([
    {"code": "ALLGIFTS", "gifts": [
        {"type": "tevi", "value": 500}, {"type": "ruby", "value": 40},
        {"type": "OzelGuc_KelimeBuz", "value": 1}, {"type": "OzelGuc_EkranKarartma", "value": 2},
        {"type": "OzelGuc_SureUzat", "value": 3}, {"type": "brownEgg", "value": 1},
        {"type": "blueEgg", "value": 2}, {"type": "greenEgg", "value": 3},
        {"type": "purpleEgg", "value": 4}, {"type": "unlockCategory", "value": 4},
        {"type": "unlockEpisode", "value": 9}]},
    {"code": "TP100", "gifts": [{"type": "tevi", "value": 100}]},
    {"code": "Spring-25", "starts_at": "2000-01-01T00:00:00Z", "ends_at": "2999-01-01T00:00:00Z",
     "gifts": [{"type": "tevi", "value": 7}]},
    {"code": "LATER", "starts_at": "2999-01-01T00:00:00Z",
     "gifts": [{"type": "tevi", "value": 1}]},
    {"code": "PAST", "ends_at": "2001-01-01T00:00:00Z", "gifts": [{"type": "tevi", "value": 1}]}
])";

class PromoCodeTest : public ::testing::Test {
  protected:
    FaultyDisk disk;  // before the server, whose database opens through it
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-promo-" + std::to_string(::getpid()))};
    void SetUp() override {
        server.settings().promoCodes = parsePromoCodes(json::parse(kTable));
        server.start();
    }
    std::unique_ptr<TestClient> connect() {
        return std::make_unique<TestClient>(server.sessionUrl());
    }
    static json redeem(TestClient& client, const std::string& code) {
        client.emit("promoCode", {{"code", code}});
        return client.waitFor("promoCode").value_or(json{{"response", "no answer"}});
    }
    static json balances(TestClient& client) {
        client.emit("getTPandRuby");
        return client.waitFor("myTPandRuby").value_or(json::object());
    }
    std::int64_t eggs(const std::string& userId, int kind) {
        return countFromOutside(server.settings().databasePath,
                                "SELECT COALESCE(SUM(count), 0) FROM player_eggs WHERE player_id = "
                                "?1 AND egg_kind = ?2",
                                {std::stoll(userId), kind});
    }
};

TEST_F(PromoCodeTest, EveryKindOfGiftIsGrantedAndListedForTheCards) {
    auto client = connect();
    std::string id = client->registerGuest("dev-all", "Collector");
    json reply = redeem(*client, "allgifts");
    ASSERT_EQ(reply["response"], "true");
    // Read raw by the gift cards: the kinds in order, the values JSON numbers.
    EXPECT_EQ(reply["gifts"], json::parse(kTable)[0]["gifts"]);

    EXPECT_EQ(balances(*client), (json{{"tp", "500"}, {"ruby", "40"}}));
    client->emit("userProfile");
    json profile = *client->waitFor("userProfile");
    EXPECT_EQ(profile["joker_buz"], 1);
    EXPECT_EQ(profile["joker_ekrankarartma"], 2);
    EXPECT_EQ(profile["joker_sureuzat"], 3);
    client->emit("getPlayedEpisode");
    json map = *client->waitFor("PlayedEpisode");
    EXPECT_EQ(map["unlockedCategorys"], json::parse(R"([{"id": 4}])"));
    EXPECT_EQ(map["unlockedEpisodes"], json::parse(R"([{"id": 9}])"));
    for (int kind = 1; kind <= 4; ++kind) EXPECT_EQ(eggs(id, kind), kind) << "egg kind " << kind;

    // The gifted episode of the locked level can be played.
    client->winEpisode(8, 1);
    EXPECT_EQ(balances(*client)["tp"], "550");
}

TEST_F(PromoCodeTest, EachAnswer) {
    auto client = connect();
    client->registerGuest("dev-answers", "Answerer");
    struct Case {
        const char* label;
        std::string code;
        const char* response;
    } cases[] = {
        {"unknown code", "NOPE", "wrongCode"},
        {"empty", "", "wrongCode"},
        {"white space around", " TP100 ", "wrongCode"},
        {"double quote", "TP100\"", "wrongCode"},
        {"single quote and SQL", "TP100' OR '1'='1", "wrongCode"},
        {"control character",
         "TP\x01"
         "100",
         "wrongCode"},
        {"NUL character",
         std::string("TP1\0"
                     "00",
                     6),
         "wrongCode"},
        {"10,000 characters", std::string(10000, 'T'), "wrongCode"},
        {"a known code with more after it", "TP1000", "wrongCode"},
        {"not yet valid", "LATER", "timeWrong"},
        {"no longer valid", "PAST", "timeWrong"},
        {"any case", "tp100", "true"},
        {"once per player", "TP100", "alreadyUsed"},
        {"within its dates", "SPRING-25", "true"},
        {"once per player, in another case", "spring-25", "alreadyUsed"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        json reply = redeem(*client, c.code);
        EXPECT_EQ(reply["response"], c.response) << c.label;
        EXPECT_EQ(reply.contains("gifts"), std::string(c.response) == "true") << c.label;
        EXPECT_EQ(log.linesWith("event_refused").size(), 0u) << c.label;
    }
    EXPECT_EQ(balances(*client)["tp"], "107");

    // One use per player, not one in all.
    auto other = connect();
    other->registerGuest("dev-answers-2", "Latecomer");
    EXPECT_EQ(redeem(*other, "TP100")["response"], "true");
    EXPECT_EQ(balances(*other)["tp"], "100");
}

TEST_F(PromoCodeTest, FiftyRedemptionsAtOnceGrantOnce) {
    auto setup = connect();
    std::string id = setup->registerGuest("dev-rush", "Rusher");

    // Fifty emits on one connection, none waiting for an answer.
    for (int i = 0; i < 50; ++i) setup->emit("promoCode", {{"code", "TP100"}});
    std::multiset<std::string> answers;
    for (int i = 0; i < 50; ++i) {
        auto reply = setup->waitFor("promoCode", std::chrono::seconds(20));
        ASSERT_TRUE(reply) << "answer " << i;
        answers.insert((*reply)["response"].get<std::string>());
    }
    EXPECT_EQ(answers.count("true"), 1u);
    EXPECT_EQ(answers.count("alreadyUsed"), 49u);

    // Fifty connections of the same player, each logging in and redeeming from its own thread.
    // A login moves the player, so a connection may have lost it by the time its code arrives
    // (refused without an answer); whatever the order, one redemption succeeds.
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::multiset<std::string> rushed;
    for (int i = 0; i < 50; ++i) {
        threads.emplace_back([&] {
            TestClient client(server.sessionUrl());
            client.loginGuest("dev-rush");
            client.emit("promoCode", {{"code", "spring-25"}});
            client.sync();  // answers to what came before are queued by now
            std::lock_guard<std::mutex> lock(mutex);
            while (auto reply = client.waitFor("promoCode", std::chrono::milliseconds(0))) {
                rushed.insert((*reply)["response"].get<std::string>());
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(rushed.count("true"), 1u);
    EXPECT_EQ(rushed.size(), rushed.count("true") + rushed.count("alreadyUsed"));

    auto check = connect();
    check->loginGuest("dev-rush");
    EXPECT_EQ(balances(*check)["tp"], "107");
    EXPECT_EQ(countFromOutside(server.settings().databasePath,
                               "SELECT COUNT(*) FROM promo_redemptions WHERE player_id = ?1",
                               {std::stoll(id)}),
              2);
}

TEST_F(PromoCodeTest, AFailedCommitTakesTheRedemptionWithTheGiftsAndIsAnsweredNotSaved) {
    auto client = connect();
    client->registerGuest("dev-full", "Unlucky");
    LogCapture log;
    disk.setFull(true);
    client->emit("promoCode", {{"code", "ALLGIFTS"}});
    client->sync();
    disk.setFull(false);
    const auto told = client->waitFor("promoCode");
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, (json{{"response", "notSaved"}})) << "never a success, no gifts";
    EXPECT_EQ(log.linesWith("event_failed").size(), 1u);
    EXPECT_EQ(balances(*client), (json{{"tp", "0"}, {"ruby", "0"}}));

    // Nothing of it was kept, the redemption included: the code still works, once.
    EXPECT_EQ(redeem(*client, "ALLGIFTS")["response"], "true");
    EXPECT_EQ(balances(*client), (json{{"tp", "500"}, {"ruby", "40"}}));
}

TEST_F(PromoCodeTest, BadRequestsAreRefusedWithOneLineAndNoAnswer) {
    auto client = connect();
    client->registerGuest("dev-bad-code", "Careful");
    const json cases[] = {json::object(),
                          {{"code", 100}},
                          {{"code", json::array({"TP100"})}},
                          {{"code", nullptr}},
                          {{"kod", "TP100"}}};
    for (const json& data : cases) {
        // Each on a connection of its own: the refusals repeated on one are counted, not
        // written each.
        auto from = connect();
        from->loginGuest("dev-bad-code");
        LogCapture log;
        from->emit("promoCode", data);
        from->sync();
        EXPECT_FALSE(from->hasQueued("promoCode")) << data.dump();
        EXPECT_EQ(log.linesWith("event_refused").size(), 1u) << data.dump();
    }
    client->loginGuest("dev-bad-code");
    EXPECT_EQ(balances(*client)["tp"], "0");
    EXPECT_EQ(redeem(*client, "TP100")["response"], "true");
}

// The codes a server offers when its settings name none, as README.md lists them.
TEST(SeededPromoCodes, OneForEachKindOfGift) {
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-promo-seeded-" + std::to_string(::getpid()))};
    server.start();
    TestClient client(server.sessionUrl());
    client.registerGuest("dev-seeded", "Tryer");
    struct Case {
        const char* code;
        const char* type;
        int value;
    } cases[] = {
        {"WORDSKY-TP", "tevi", 500},
        {"WORDSKY-RUBY", "ruby", 100},
        {"WORDSKY-FREEZE", "OzelGuc_KelimeBuz", 3},
        {"WORDSKY-DIM", "OzelGuc_EkranKarartma", 3},
        {"WORDSKY-TIME", "OzelGuc_SureUzat", 3},
        {"WORDSKY-BROWNEGG", "brownEgg", 1},
        {"WORDSKY-BLUEEGG", "blueEgg", 1},
        {"WORDSKY-GREENEGG", "greenEgg", 1},
        {"WORDSKY-PURPLEEGG", "purpleEgg", 1},
        {"WORDSKY-LEVEL", "unlockCategory", 4},   // "A1 LEVEL" of the test words
        {"WORDSKY-EPISODE", "unlockEpisode", 9},  // the first episode of "A2 LEVEL"
    };
    std::set<std::string> kinds;
    for (const Case& c : cases) {
        client.emit("promoCode", {{"code", c.code}});
        json reply = client.waitFor("promoCode").value_or(json::object());
        EXPECT_EQ(reply.value("response", ""), "true") << c.code;
        EXPECT_EQ(reply["gifts"], (json::array({{{"type", c.type}, {"value", c.value}}})))
            << c.code;
        kinds.insert(c.type);
    }
    EXPECT_EQ(kinds.size(), allGiftKinds().size());
    client.emit("promoCode", {{"code", "WORDSKY-EXPIRED"}});
    EXPECT_EQ(client.waitFor("promoCode").value_or(json::object()).value("response", ""),
              "timeWrong");
}

}  // namespace
}  // namespace wordsky::server::testing
