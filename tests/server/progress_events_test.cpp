// Balances, profile statistics, episode progress and unlocks (across a restart), vision energy,
// tutorial and rating.
#include <gtest/gtest.h>

#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Each test runs its own server and talks to it through real client connections. The helpers send
// an event and wait for its reply. The tests rely on the events of one connection being handled in
// order: a balance asked for after a win already includes that win.
class ProgressTest : public ::testing::Test {
  protected:
    // The process id in the directory name keeps test processes running at the same time apart.
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-progress-" + std::to_string(::getpid()))};
    void SetUp() override { server.start(); }

    std::unique_ptr<TestClient> player(const std::string& device, const std::string& nickname) {
        auto client = std::make_unique<TestClient>(server.sessionUrl());
        client->registerGuest(device, nickname);
        return client;
    }
    // Logs in a device that player() registered earlier, either after a restart or as a second
    // connection of the same player.
    std::unique_ptr<TestClient> returning(const std::string& device) {
        auto client = std::make_unique<TestClient>(server.sessionUrl());
        client->loginGuest(device);
        return client;
    }
    static json played(TestClient& c) {
        c.emit("getPlayedEpisode");
        return *c.waitFor("PlayedEpisode");
    }
    // Both amounts arrive as strings, so the tests compare with "300" and not 300.
    static json balances(TestClient& c) {
        c.emit("getTPandRuby");
        return *c.waitFor("myTPandRuby");
    }
    static void win(TestClient& c, int episode, int star) { c.winEpisode(episode, star); }
};

// A new player gets "0" and empty arrays, not missing keys or nulls.
TEST_F(ProgressTest, NewPlayerHasEmptyProgressAndZeroBalances) {
    auto c = player("dev-new", "Beginner");
    EXPECT_EQ(balances(*c), json({{"tp", "0"}, {"ruby", "0"}}));
    json map = played(*c);
    EXPECT_EQ(map["episodePlayed"], json::array());
    EXPECT_EQ(map["unlockedCategorys"], json::array());
    EXPECT_EQ(map["unlockedEpisodes"], json::array());
}

TEST_F(ProgressTest, WinsAwardTpKeepTheBestStarsAndSurviveARestart) {
    auto c = player("dev-win", "Winner");
    win(*c, 1, 2);
    win(*c, 1, 1);  // a worse replay keeps 2 stars
    win(*c, 2, 3);
    // Each win pays 50 per star, replays included: 100 + 50 + 150 = 300. Only the stored stars
    // keep the best result.
    EXPECT_EQ(balances(*c)["tp"], "300");
    c.reset();

    server.restart();
    auto back = returning("dev-win");
    json map = played(*back);
    // Stops the test here on a wrong size, because the lines below index both entries.
    ASSERT_EQ(map["episodePlayed"].size(), 2u);
    EXPECT_EQ(map["episodePlayed"][0]["episodeID"], 1);
    EXPECT_EQ(map["episodePlayed"][0]["star"], 2);
    EXPECT_EQ(map["episodePlayed"][1]["episodeID"], 2);
    EXPECT_EQ(map["episodePlayed"][1]["star"], 3);
    EXPECT_TRUE(map["episodePlayed"][0]["time"].is_string());
    EXPECT_EQ(balances(*back)["tp"], "300");
}

TEST_F(ProgressTest, OnlyTheNextEpisodeOfACategoryCanBeWon) {
    auto c = player("dev-lock", "Locksmith");
    win(*c, 2, 3);  // episode 1 comes first in its category
    win(*c, 6, 3);  // A1 LEVEL is locked
    EXPECT_EQ(balances(*c)["tp"], "0");
    win(*c, 1, 3);
    win(*c, 2, 3);  // now the next one
    win(*c, 1, 3);  // a won episode stays playable
    // The two early attempts paid nothing. The three accepted wins, one of them a replay, paid 150
    // each.
    EXPECT_EQ(balances(*c)["tp"], "450");
}

// For a win, the last two answers to each word of the episode must both be right, and a later
// answer to another episode's word spoils it. Wrong answers inside the play limit the stars that
// can be claimed: none for three stars, at most one for two stars, while one star is still granted
// after four.
TEST_F(ProgressTest, AWinIsTakenOnlyWhenTheAnswersSentCanHaveWonIt) {
    // Episode 1 plays words 3 to 6. "+w" is a right answer to word w, "-w" a wrong one.
    const std::vector<std::string> clean = {"+3", "+3", "+4", "+4", "+5", "+5", "+6", "+6"};
    // Takes its lists by value, so the answers are built in a copy and `clean` stays intact for
    // the other cases.
    auto with = [&](std::vector<std::string> before, std::vector<std::string> after = {}) {
        before.insert(before.end(), clean.begin(), clean.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    // Word 3 learned, then `middle`, then the other three learned.
    auto around = [&](std::vector<std::string> middle) {
        // The first two entries of `clean` are the answers to word 3, so the play has already
        // begun when `middle` comes. around({"-4"}) gives +3 +3 -4 +4 +4 and so on: word 4 still
        // ends on two right answers, but one heart is gone.
        std::vector<std::string> answers(clean.begin(), clean.begin() + 2);
        answers.insert(answers.end(), middle.begin(), middle.end());
        answers.insert(answers.end(), clean.begin() + 2, clean.end());
        return answers;
    };
    // `star` is what the client claims and `taken` is whether the server accepts it. In "+3 -3 +3"
    // the last two answers to word 3 are not both right, so the win is refused. In "+3 -4 +3" they
    // are, because the miss belongs to word 4.
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        int star;
        bool taken;
    } cases[] = {
        {"no answers at all", {}, 1, false},
        {"every word right twice", clean, 3, true},
        {"a word right only once", {"+3", "+3", "+4", "+5", "+5", "+6", "+6"}, 1, false},
        {"a word last answered wrong", with({}, {"-6"}), 1, false},
        {"right twice but not in a row",
         {"+3", "-3", "+3", "+4", "+4", "+5", "+5", "+6", "+6"},
         1,
         false},
        {"an answer to another episode's word last", with({}, {"+9"}), 1, false},
        // Hearts are lost inside the play: after the first of its last two right answers.
        {"one wrong answer, three stars", around({"-4"}), 3, false},
        {"one wrong answer, two stars", around({"-4"}), 2, true},
        {"a miss between a word's two right answers",
         {"+3", "-4", "+3", "+4", "+4", "+5", "+5", "+6", "+6"},
         2,
         true},
        {"two wrong answers, two stars", around({"-4", "-5"}), 2, false},
        {"two wrong answers, one star", around({"-4", "-5"}), 1, true},
        {"hearts bought back with videos, one star", around({"-4", "-4", "-5", "-6"}), 1, true},
        // What came before may be an abandoned play of this episode: it costs no heart.
        {"wrong answers before the play", with({"-3", "-4"}), 3, true},
        {"an abandoned play of another episode before", with({"-9", "-10", "+9"}), 3, true},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new player for each case starts with no balance, no earlier answers and an unused
        // per-minute answer allowance.
        auto c = player("dev-claim-" + std::to_string(n), "Claimant" + std::to_string(n));
        ++n;
        for (const std::string& a : k.answers) {
            // The sign picks the event and the rest is the word id, so "-10" sends a wrong answer
            // to word 10.
            c->emit(a[0] == '+' ? "iClickedSingleTrue" : "iClickedSingleFalse",
                    {{"kelime_id", a.substr(1)}});
        }
        c->emit("episodeComplete", {{"episodeID", "1"}, {"star", std::to_string(k.star)}});
        // A refused claim must leave both the balance and the episode list untouched, so both are
        // checked.
        EXPECT_EQ(balances(*c)["tp"], k.taken ? std::to_string(50 * k.star) : "0");
        EXPECT_EQ(played(*c)["episodePlayed"].size(), k.taken ? 1u : 0u);
    }
}

TEST_F(ProgressTest, EachWinNeedsAPlayOfItsOwnOnItsConnection) {
    auto c = player("dev-again", "Repeater");
    win(*c, 1, 3);
    // The first win used up its answers, so repeating the claim alone pays nothing and the balance
    // stays at 150.
    c->emit("episodeComplete", {{"episodeID", "1"}, {"star", "3"}});  // the same answers again
    EXPECT_EQ(balances(*c)["tp"], "150");

    // Answers sent on one connection do not win on another.
    for (int word : {3, 4, 5, 6}) {
        for (int i = 0; i < 2; ++i)
            c->emit("iClickedSingleTrue", {{"kelime_id", std::to_string(word)}});
    }
    // Waits until the server has handled the answers. Otherwise the refusal on the other
    // connection could merely mean that they had not arrived yet.
    c->sync();
    auto other = returning("dev-again");
    other->emit("episodeComplete", {{"episodeID", "1"}, {"star", "3"}});
    EXPECT_EQ(balances(*other)["tp"], "150");
    // A full play on the second connection does count: 150 + 100 = 250.
    win(*other, 1, 2);
    EXPECT_EQ(balances(*other)["tp"], "250");
}

// Category ids sent to the client are one higher than the numbers in the comments here, so
// category 3 appears as id 4 and category 4 as id 5.
TEST_F(ProgressTest, LevelCategoriesUnlockByProgressAcrossARestart) {
    auto c = player("dev-level", "Climber");
    for (int episode : {1, 2, 3}) win(*c, episode, 3);  // three wins open A1 LEVEL (category 3)
    json map = played(*c);
    EXPECT_EQ(map["unlockedCategorys"], json::parse(R"([{"id":4}])"));
    win(*c, 6, 3);
    win(*c, 7, 3);  // every A1 episode won opens A2 LEVEL (category 4)
    c.reset();
    server.restart();
    auto back = returning("dev-level");
    EXPECT_EQ(played(*back)["unlockedCategorys"], json::parse(R"([{"id":4},{"id":5}])"));
    win(*back, 8, 2);
    // Five three-star wins before the restart and one two-star win after it: 750 + 100 = 850.
    EXPECT_EQ(balances(*back)["tp"], std::to_string(5 * 150 + 100));
}

TEST_F(ProgressTest, ProfileCarriesEveryStatisticKey) {
    auto c = player("dev-profile", "Statistician");
    c->emit("iClickedSingleTrue", {{"kelime_id", "1"}});
    c->emit("iClickedSingleTrue", {{"kelime_id", "1"}});
    // This miss comes before the play of episode 1, so it costs no heart and the three-star win
    // below still holds.
    c->emit("iClickedSingleFalse", {{"kelime_id", "2"}});
    win(*c, 1, 3);
    c->emit("userProfile");
    json p = *c->waitFor("userProfile");
    EXPECT_EQ(p["lp"], "0");
    EXPECT_EQ(p["tp"], "150");
    // The win answered words 3 to 6 right twice each.
    EXPECT_EQ(p["t_kelime"], "6");
    // Two right answers to word 1 plus eight from the win make 10. With one wrong answer the rate
    // is 10 / 11, shown as "90.9". The six words are 1 to 6, each counted once however often it
    // was answered.
    EXPECT_EQ(p["t_dogru_sayisi"], "10");
    EXPECT_EQ(p["t_yanlis_sayisi"], "1");
    EXPECT_EQ(p["basari_orani"], "90.9");
    EXPECT_EQ(p["toplam_oynanan_oyun"], "1");
    EXPECT_EQ(p["galibiyet"], "0");
    EXPECT_EQ(p["maglubiyet"], "0");
    // With no duels played the rate is "0", not the result of a division by zero.
    EXPECT_EQ(p["duello_basari_orani"], "0");
    for (const char* joker : {"joker_ekrankarartma", "joker_buz", "joker_sureuzat"}) {
        EXPECT_TRUE(p[joker].is_number_integer()) << joker;  // the duel screen reads them raw
    }
}

TEST_F(ProgressTest, PortfolioCountsPerWordAndLanguage) {
    auto c = player("dev-port", "Collector");
    for (const char* e : {"iClickedSingleTrue", "iClickedSingleTrue", "iClickedSingleFalse"}) {
        c->emit(e, {{"kelime_id", "5"}});
    }
    // Word id 0 is valid. It is answered last but listed first, since the expected list is ordered
    // by word id and not by time.
    c->emit("iClickedSingleFalse", {{"kelime_id", "0"}});
    c->emit("getPortfolyo");
    json p = *c->waitFor("Portfolyo");
    EXPECT_EQ(p["singlePortfolyo"],
              json::parse(R"([{"kelime_id":0,"language_id":1,"dogru":0,"yanlis":1},
                                                   {"kelime_id":5,"language_id":1,"dogru":2,"yanlis":1}])"));
    c.reset();
    server.restart();
    auto back = returning("dev-port");  // logs in with target language 1 again
    back->emit("getPortfolyo");
    // Both words are still there after the restart, so the counts are stored and not just held by
    // the running server.
    EXPECT_EQ((*back->waitFor("Portfolyo"))["singlePortfolyo"].size(), 2u);
}

TEST_F(ProgressTest, SingleAnswersFasterThanAnyGameAnswersAreRefused) {
    auto c = player("dev-fast", "Speedster");
    // One answer more than the limit allows: the 61st is dropped without being counted, and the
    // portfolio request after it is still answered.
    for (int i = 0; i < 61; ++i) c->emit("iClickedSingleTrue", {{"kelime_id", "5"}});
    c->emit("getPortfolyo");
    EXPECT_EQ((*c->waitFor("Portfolyo"))["singlePortfolyo"],
              json::parse(R"([{"kelime_id":5,"language_id":1,"dogru":60,"yanlis":0}])"));
    // The same player on another connection shares the minute.
    auto other = returning("dev-fast");
    // Wrong answers draw on the same allowance as right ones, and it belongs to the player, so a
    // new connection does not renew it.
    other->emit("iClickedSingleFalse", {{"kelime_id", "5"}});
    other->emit("getPortfolyo");
    EXPECT_EQ((*other->waitFor("Portfolyo"))["singlePortfolyo"][0]["yanlis"], 0);
}

TEST_F(ProgressTest, VisionEnergyNeverGoesBelowZero) {
    auto c = player("dev-vision", "Photographer");
    c->emit("getVisionEnergy");
    EXPECT_EQ((*c->waitFor("visionEnergy"))["energy"], "3");
    std::vector<std::string> seen;
    // Two more uses than the three units a new player has. Each use gets a reply even at zero, so
    // the waits below do not hang.
    for (int i = 0; i < 5; ++i) {
        c->emit("usedVisionEnergy");
        seen.push_back((*c->waitFor("visionEnergy"))["energy"]);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "1", "0", "0", "0"}));
    c->emit("addVisionForAdd");
    EXPECT_EQ((*c->waitFor("visionEnergy"))["energy"], "1");
}

// A share gives back one unit only if a unit was used since the last reward: 3, then 2 after a
// photo, 3 after sharing it, and still 3 when it is shared again.
TEST_F(ProgressTest, SharingRewardsOncePerPaidPhoto) {
    auto c = player("dev-share", "Sharer");
    c->emit("visionShareButton");  // nothing shared yet
    EXPECT_EQ((*c->waitFor("visionEnergy"))["energy"], "3");
    c->emit("usedVisionEnergy");
    EXPECT_EQ((*c->waitFor("visionEnergy"))["energy"], "2");
    c->emit("visionShareButton");
    EXPECT_EQ((*c->waitFor("visionEnergy"))["energy"], "3");
    c->emit("visionShareButton");  // the same photo again
    EXPECT_EQ((*c->waitFor("visionEnergy"))["energy"], "3");
}

TEST_F(ProgressTest, TutorialCompletionIsKept) {
    auto c = player("dev-tut", "Student");
    c->emit("getTutorialStatus");
    // The entry exists from the start with `completed` false; completing the tutorial changes the
    // flag and adds no entry. The id is sent as text but comes back as a number.
    EXPECT_EQ(*c->waitFor("tutorialStatus"),
              json::parse(R"({"tutorialStatus":[{"id":1,"completed":false}]})"));
    c->emit("tutorialCompleted", {{"id", "1"}});
    c.reset();
    server.restart();
    auto back = returning("dev-tut");
    back->emit("getTutorialStatus");
    EXPECT_EQ(*back->waitFor("tutorialStatus"),
              json::parse(R"({"tutorialStatus":[{"id":1,"completed":true}]})"));
}

TEST_F(ProgressTest, RatingPromptFollowsTheAnswers) {
    // The limit is changed while the server is stopped, so the new run starts with it. Fourteen
    // wins of eight answers each make 112 answers, far above the 60 a player otherwise gets per
    // minute.
    server.stop();
    server.settings().singleAnswersPerMinute = 1000;  // fourteen wins in a moment
    server.start();
    auto c = player("dev-rate", "Critic");
    win(*c, 1, 3);
    win(*c, 2, 3);
    // hasQueued() does not wait, so the sync must come first; without it a prompt still on its way
    // would be missed.
    c->sync();
    EXPECT_FALSE(c->hasQueued("showRatePopup"));
    win(*c, 3, 3);
    EXPECT_TRUE(c->waitFor("showRatePopup"));
    c->emit("rate_app", {{"star", "-1"}});  // later: five more wins
    // Replays of episode 1 count as wins here. Four are not enough after "later", and the fifth
    // brings the prompt back.
    for (int i = 0; i < 4; ++i) win(*c, 1, 3);
    c->sync();
    EXPECT_FALSE(c->hasQueued("showRatePopup"));
    win(*c, 1, 3);
    EXPECT_TRUE(c->waitFor("showRatePopup"));
    c->emit("rate_app", {{"star", "4"}});
    // Six wins, one more than the five that brought the prompt back before, so a real rating is
    // shown to end it rather than postpone it.
    for (int i = 0; i < 6; ++i) win(*c, 1, 3);
    c->sync();
    EXPECT_FALSE(c->hasQueued("showRatePopup"));
}

}  // namespace
}  // namespace wordsky::server::testing
