// The egg store on the server: each answer, the rewards granted with the price in one
// transaction, gifted eggs opened first, and two hundred purchases at once that never spend
// more than the balance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "faulty_disk.h"
#include "server/egg_contents.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

/// What the rewards of one answer add to the balances and jokers.
struct Totals {
    std::int64_t tp = 0;
    std::int64_t ruby = 0;
    std::int64_t jokers[3] = {0, 0, 0};  // joker1, joker2, joker3
};

// Sums the rewards by name from the first entry of the answer's list, since a purchase opens one
// egg. A refused purchase has an empty list and gives zeros. Rewards of 40 tevi and 1 joker2 give
// tp 40 and jokers[1] 1; a name outside these five adds nothing.
Totals totalsOf(const json& answer) {
    Totals t;
    const json& list = answer.at("kazanilanlar");
    if (list.empty()) return t;
    for (const json& reward : list.at(0).at("reward")) {
        const std::string name = reward.at("rewardName");
        const int amount = reward.at("amount").get<int>();
        if (name == "tevi") t.tp += amount;
        if (name == "ruby") t.ruby += amount;
        if (name == "joker1") t.jokers[0] += amount;
        if (name == "joker2") t.jokers[1] += amount;
        if (name == "joker3") t.jokers[2] += amount;
    }
    return t;
}

class EggStore : public ::testing::Test {
  protected:
    FaultyDisk disk;  // before the server, whose database opens through it
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-eggs-" + std::to_string(::getpid()))};
    // Members are destroyed in reverse order, so the client goes first, then the server with its
    // database, and the disk last, once no open database needs its VFS.
    std::unique_ptr<TestClient> client;

    // The starting balances are set before the server starts and the player is registered after,
    // so the new player begins with exactly these amounts.
    void start(std::int64_t tp, std::int64_t ruby) {
        server.settings().initialTp = tp;
        server.settings().initialRuby = ruby;
        server.start();
        client = std::make_unique<TestClient>(server.sessionUrl());
        client->registerGuest("dev-eggs", "Hatcher");
    }
    json buy(const json& currency, const json& egg) {
        client->emit("magazaSatinAl", {{"birim", currency}, {"urun", egg}});
        return client->waitFor("magazaSatinAlResponse").value_or(json{{"response", "none"}});
    }
    // The balances travel as decimal strings. A missing field or answer gives -1, which none of
    // the tests expects.
    std::pair<std::int64_t, std::int64_t> balances() {
        client->emit("getTPandRuby");
        json b = client->waitFor("myTPandRuby").value_or(json::object());
        return {std::stoll(b.value("tp", "-1")), std::stoll(b.value("ruby", "-1"))};
    }
    // The three profile fields are read in the order joker1, joker2, joker3 that Totals uses, so
    // the arrays compare element by element; -1 marks a missing field.
    std::array<int, 3> jokers() {
        client->emit("userProfile");
        json p = client->waitFor("userProfile").value_or(json::object());
        return {p.value("joker_ekrankarartma", -1), p.value("joker_buz", -1),
                p.value("joker_sureuzat", -1)};
    }
};

TEST_F(EggStore, EachAnswerAndWhatAPurchaseGrants) {
    start(400, 100);
    // The shipped prices: brown 350 TP or 25 rubies; blue 60, green 130 and purple 210 rubies.
    // An egg's rewards are drawn, so whether a second one is affordable follows the balance.
    struct Step {
        const char* currency;
        const char* egg;
        std::int64_t price;  // 0: not for sale in that currency
    } steps[] = {
        {"tevi", "1", 350}, {"tevi", "1", 350}, {"tevi", "2", 0},  {"tevi", "4", 0},
        {"ruby", "3", 130}, {"ruby", "2", 60},  {"ruby", "1", 25},
    };
    auto [tp, ruby] = balances();
    std::array<int, 3> expectedJokers = {0, 0, 0};
    std::set<std::string> responses;
    for (const Step& s : steps) {
        const std::string label = std::string(s.currency) + " egg " + s.egg;
        const bool inTp = std::string(s.currency) == "tevi";
        const std::int64_t balance = inTp ? tp : ruby;
        // Not being for sale is decided before the balance, and a balance equal to the price is
        // enough. With 400 TP the first brown egg leaves 50, so the second one succeeds only if
        // the first gave at least 300 TP.
        const std::string expected = s.price == 0         ? "notForSale"
                                     : balance >= s.price ? "true"
                                                          : "notEnough";
        json answer = buy(s.currency, s.egg);
        EXPECT_EQ(answer["response"], expected) << label;
        responses.insert(answer.value("response", ""));
        EXPECT_EQ(answer["birim"], s.currency) << label;
        const bool bought = expected == "true";
        // A refusal carries an empty list. The size is asserted, not just expected, because the
        // lines below index the list's first egg.
        ASSERT_EQ(answer["kazanilanlar"].size(), bought ? 1u : 0u) << label;
        Totals won = totalsOf(answer);
        if (bought) {
            const json& egg = answer["kazanilanlar"][0];
            EXPECT_EQ(egg["eggName"], s.egg) << label;
            EXPECT_GE(egg["reward"].size(), 1u) << label;
        }
        const std::int64_t paid = bought ? s.price : 0;
        // Winnings count in both currencies, the price only in the one paid with. A brown egg
        // bought for 25 rubies that gives 10 TP moves tp by +10 and ruby by -25.
        tp += won.tp - (inTp ? paid : 0);
        ruby += won.ruby - (inTp ? 0 : paid);
        for (int j = 0; j < 3; ++j) expectedJokers[j] += static_cast<int>(won.jokers[j]);
        EXPECT_EQ(balances(), std::make_pair(tp, ruby)) << label;
    }
    EXPECT_EQ(jokers(), expectedJokers);
    // 100 rubies and at most 24 won from a brown egg never reach the green egg's 130.
    EXPECT_EQ(responses, (std::set<std::string>{"true", "notEnough", "notForSale"}));
}

TEST_F(EggStore, AGiftedEggOpensBeforeOneIsPaidFor) {
    start(1000, 0);
    client->emit("promoCode", {{"code", "WORDSKY-BROWNEGG"}});
    ASSERT_EQ(client->waitFor("promoCode").value_or(json::object()).value("response", ""), "true");
    json gifted = buy("tevi", "1");
    ASSERT_EQ(gifted["response"], "true");
    // The promo code left a brown egg waiting, so this purchase opens it: its winnings are added
    // and the 350 TP stay.
    EXPECT_EQ(balances().first, 1000 + totalsOf(gifted).tp) << "nothing paid";
    json paid = buy("tevi", "1");
    ASSERT_EQ(paid["response"], "true");
    // The gift is used up, so the second egg is charged. If the gift gave 20 TP and this one 30,
    // the balance is 1000 + 20 + 30 - 350 = 700.
    EXPECT_EQ(balances().first, 1000 + totalsOf(gifted).tp + totalsOf(paid).tp - 350);
}

TEST_F(EggStore, BadRequestsChangeNothingAndWriteOneLine) {
    start(1000, 1000);
    // Currencies that are unknown, in the wrong case, empty or no string; eggs outside 1 to 4 or
    // no whole number; then requests with a field missing.
    const json cases[] = {
        {{"birim", "gold"}, {"urun", "1"}},
        {{"birim", "TEVI"}, {"urun", "1"}},
        {{"birim", ""}, {"urun", "1"}},
        {{"birim", 1}, {"urun", "1"}},
        {{"birim", "tevi"}, {"urun", "0"}},
        {{"birim", "tevi"}, {"urun", "5"}},
        {{"birim", "tevi"}, {"urun", "-1"}},
        {{"birim", "ruby"}, {"urun", "2.5"}},
        {{"birim", "ruby"}, {"urun", 2.5}},
        {{"birim", "ruby"}, {"urun", "1e1"}},
        {{"birim", "ruby"}, {"urun", "two"}},
        {{"birim", "ruby"}},
        {{"urun", "1"}},
        json::object(),
    };
    for (const json& data : cases) {
        // A fresh connection per case: refusals on one connection are soon counted instead of
        // written, and this test wants a line for each case.
        TestClient from(server.sessionUrl());
        from.loginGuest("dev-eggs");
        LogCapture log;
        from.emit("magazaSatinAl", data);
        // The sync answer comes after the purchase was handled, so a missing reply now means there
        // was none, not that it is late.
        from.sync();
        EXPECT_FALSE(from.hasQueued("magazaSatinAlResponse")) << data.dump();
        EXPECT_EQ(log.linesWith("event_refused").size(), 1u) << data.dump();
    }
    TestClient stranger(server.sessionUrl());
    LogCapture log;
    stranger.emit("magazaSatinAl", {{"birim", "tevi"}, {"urun", "1"}});
    stranger.sync();
    EXPECT_EQ(log.linesWith("not logged in").size(), 1u);

    client->loginGuest("dev-eggs");
    EXPECT_EQ(balances(), std::make_pair(std::int64_t{1000}, std::int64_t{1000}));
    EXPECT_EQ(jokers(), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(EggStore, AFailedCommitTakesThePriceWithTheRewardsAndIsAnsweredNotSaved) {
    start(1000, 0);
    LogCapture log;
    disk.setFull(true);
    client->emit("magazaSatinAl", {{"birim", "tevi"}, {"urun", "1"}});
    // The purchase must be handled while the disk is full, so the sync comes before the space
    // returns; otherwise the commit could succeed.
    client->sync();
    disk.setFull(false);
    const auto told = client->waitFor("magazaSatinAlResponse");
    ASSERT_TRUE(told);
    EXPECT_EQ(told->value("response", ""), "notSaved") << "never a success";
    EXPECT_EQ(told->value("kazanilanlar", json::array()), json::array());
    EXPECT_EQ(log.linesWith("event_failed").size(), 1u);
    // The server still reads the old amounts once it can write again: the price and the rewards
    // were rolled back together.
    EXPECT_EQ(balances(), std::make_pair(std::int64_t{1000}, std::int64_t{0}));
    EXPECT_EQ(jokers(), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(EggStore, TwoHundredPurchasesAtOnceNeverSpendMoreThanTheBalance) {
    start(2000, 1000);
    // 200 emits on one connection, none waiting: brown eggs in TP and blue eggs in rubies,
    // alternately. The server takes them one at a time in order, so each answer must be what
    // the balance before it allowed, counting what the eggs before it gave.
    for (int i = 0; i < 200; ++i) {
        const bool inTp = i % 2 == 0;
        client->emit("magazaSatinAl",
                     {{"birim", inTp ? "tevi" : "ruby"}, {"urun", inTp ? "1" : "2"}});
    }
    // The test keeps its own account of both balances. Without winnings 2000 TP pay for five brown
    // eggs (1750) and 1000 rubies for sixteen blue ones (960).
    std::int64_t tp = 2000, ruby = 1000;
    int bought = 0;
    for (int i = 0; i < 200; ++i) {
        auto answer = client->waitFor("magazaSatinAlResponse", std::chrono::seconds(30));
        ASSERT_TRUE(answer) << "answer " << i;
        const bool inTp = i % 2 == 0;
        std::int64_t& balance = inTp ? tp : ruby;
        const std::int64_t price = inTp ? 350 : 60;
        const bool affordable = balance >= price;
        // Asserted because a wrong answer would put the test's balances out of step and make the
        // later predictions meaningless.
        ASSERT_EQ((*answer)["response"], affordable ? "true" : "notEnough") << "answer " << i;
        if (affordable) {
            balance -= price;
            ++bought;
        }
        Totals won = totalsOf(*answer);
        tp += won.tp;
        ruby += won.ruby;
        ASSERT_GE(tp, 0);
        ASSERT_GE(ruby, 0);
    }
    EXPECT_GT(bought, 0);
    EXPECT_LT(bought, 200) << "the balances ran out";
    EXPECT_EQ(balances(), std::make_pair(tp, ruby));
    const auto file = server.settings().databasePath;
    // The file is read past the server, so what is stored must equal what was told. Bots are
    // players too, and leaving them out leaves this test's single player.
    EXPECT_EQ(countFromOutside(file, "SELECT tp FROM players WHERE account_kind <> 'bot'"), tp);
    EXPECT_EQ(countFromOutside(file, "SELECT ruby FROM players WHERE account_kind <> 'bot'"), ruby);
}

TEST(EggContents, EachKindDrawsWithinItsOddsAndMergesTheSameReward) {
    std::mt19937_64 random(7);
    for (const EggContents& contents : eggContentsTable()) {
        int sum = 0;
        for (const EggOdds& odds : contents.odds) sum += odds.percent;
        EXPECT_EQ(sum, 100) << "egg " << contents.kind;
        std::map<EggRewardKind, int> seen;
        for (int round = 0; round < 2000; ++round) {
            std::vector<EggReward> rewards = drawEggContents(contents.kind, random);
            ASSERT_GE(rewards.size(), 1u);
            ASSERT_LE(rewards.size(), static_cast<std::size_t>(contents.draws));
            std::set<EggRewardKind> kinds;
            for (const EggReward& reward : rewards) {
                EXPECT_TRUE(kinds.insert(reward.kind).second) << "one reward per kind";
                const auto& odds =
                    *std::find_if(contents.odds.begin(), contents.odds.end(),
                                  [&](const EggOdds& o) { return o.kind == reward.kind; });
                EXPECT_GE(reward.amount, odds.min);
                // One reward may hold several draws of its kind: with three draws of at most 10
                // each the merged amount can reach 30. Merging only adds, so the lower bound stays
                // that of one draw.
                EXPECT_LE(reward.amount, odds.max * contents.draws);
                ++seen[reward.kind];
            }
        }
        EXPECT_EQ(seen.size(), 5u) << "every reward appears in egg " << contents.kind;
    }
    EXPECT_THROW(drawEggContents(0, random), std::out_of_range);
    EXPECT_THROW(drawEggContents(5, random), std::out_of_range);
}

}  // namespace
}  // namespace wordsky::server::testing
