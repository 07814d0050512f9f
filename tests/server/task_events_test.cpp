// Achievements and daily quests: the counters the other events feed, the lists, the completion
// pushes, and rewards collected once and only when earned, whatever arrives at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "duel_support.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Every language gets its own text, such as "answers 0" and "answers 1", so comparing a whole list
// also catches languages that were swapped or dropped.
json texts(const std::string& stem) {
    json list = json::array();
    for (int l = 0; l < kLanguageCount; ++l) list.push_back(stem + " " + std::to_string(l));
    return list;
}

// Target ids are made from the values, so {2, 3, 5} under "answers" gives "answers-2", "answers-3"
// and "answers-5". The reward grows with the place on the ladder: the second target pays 20 tp and
// 2 ruby.
json achievement(const std::string& id, const std::string& counter, std::vector<int> targets) {
    json ladder = json::array();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        ladder.push_back(
            {{"id", id + "-" + std::to_string(targets[i])},
             {"target", targets[i]},
             {"rewards",
              {{{"type", "tp"}, {"value", 10 * (i + 1)}}, {{"type", "ruby"}, {"value", i + 1}}}}});
    }
    return {{"id", id},
            {"counter", counter},
            {"icon", id + "Icon"},
            {"name", texts(id)},
            {"target_name", texts(id + " target")},
            {"description", texts(id + " {value}")},
            {"targets", ladder}};
}

// The reward is a fixed 25 tp, so a tp balance in the tests below tells how many quests were paid.
json quest(const std::string& id, const std::string& counter, int target) {
    return {{"id", id},
            {"counter", counter},
            {"icon", id + "Icon"},
            {"name", texts(id + " {value}")},
            {"target", target},
            {"rewards", {{{"type", "tp"}, {"value", 25}}}}};
}

/// Writes to the server's database from outside, as another process would.
void writeFromOutside(const std::filesystem::path& file, const std::string& sql) {
    writeDatabase(file, sql);
}

// Runs a server on small tables whose targets a few answers can reach. The static helpers send one
// request and wait for its reply, so a test reads as a conversation between a player and the
// server.
class TaskEventsTest : public ::testing::Test {
  protected:
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-tasks-" + std::to_string(::getpid()))};
    void SetUp() override {
        // The tables have to be in place before start(), which builds the server from these
        // settings.
        server.settings().achievements = parseAchievements(json::array(
            {achievement("answers", "correct_answers", {2, 3, 5}),
             achievement("episodes", "episodes_won", {1}),
             achievement("words", "words_learned", {2}), achievement("shares", "shares", {1}),
             achievement("friends", "friends", {1, 2})}));
        server.settings().quests =
            parseQuests(json::array({quest("daily-answers", "correct_answers", 5),
                                     quest("daily-words", "words_learned", 1)}));
        // The concurrency case sends 200 requests at once.
        server.settings().messageBurst = 1000;
        server.start();
    }
    // Returned by pointer so that a test can end the connection early with reset(). registerGuest
    // finishes with a sync(), so the player is set up before the first answer is sent.
    std::unique_ptr<TestClient> player(const std::string& device, const std::string& nickname) {
        auto client = std::make_unique<TestClient>(server.sessionUrl());
        client->registerGuest(device, nickname);
        return client;
    }
    // Only sends, without waiting for anything. A test that needs the answers counted first
    // follows them with sync() or with a request that has a reply.
    static void answer(TestClient& c, int word, bool right = true) {
        c.emit(right ? "iClickedSingleTrue" : "iClickedSingleFalse",
               {{"kelime_id", std::to_string(word)}});
    }
    static json achievements(TestClient& c) {
        c.emit("getAchivements");
        // When no reply comes, the empty object yields a null list. Looping over null visits
        // nothing, so the lookup below returns an empty object and the test fails on a comparison.
        return c.waitFor("takeAchivements").value_or(json::object())["achivements"];
    }
    static json quests(TestClient& c) {
        c.emit("getQuests");
        return c.waitFor("takeQuests").value_or(json::object())["quests"];
    }
    static json achievementNamed(TestClient& c, const std::string& id) {
        for (const json& a : achievements(c)) {
            if (a["id"] == id) return a;
        }
        return json::object();
    }
    static json questNamed(TestClient& c, const std::string& id) {
        for (const json& q : quests(c)) {
            if (q["id"] == id) return q;
        }
        return json::object();
    }
    // Gives back the raw JSON status. A missing reply becomes null, which equals neither true nor
    // false, so silence cannot pass for a refusal.
    static json collect(TestClient& c, const std::string& target) {
        c.emit("collectAward", {{"target_id", target}});
        return c.waitFor("collectAwardResponse").value_or(json::object())["status"];
    }
    static json collectQuest(TestClient& c, const std::string& questId) {
        c.emit("collectQuestAward", {{"quest_id", questId}});
        return c.waitFor("collectQuestAwardResponse").value_or(json::object())["status"];
    }
    static json balances(TestClient& c) {
        c.emit("getTPandRuby");
        return *c.waitFor("myTPandRuby");
    }
    // Asked from the settings because the fixture decides the location: a file in its folder or a
    // schema on a database server.
    std::filesystem::path database() const { return server.settings().databasePath; }
};

TEST_F(TaskEventsTest, TheLadderShowsProgressAndEachReachedTargetIsAnnouncedOnce) {
    auto c = player("dev-ladder", "Climber");
    json fresh = achievementNamed(*c, "answers");
    EXPECT_EQ(fresh["now_value"], 0);
    EXPECT_EQ(fresh["icon"], "answersIcon");
    EXPECT_EQ(fresh["name"], texts("answers"));
    EXPECT_EQ(fresh["target_name"], texts("answers target"));
    EXPECT_EQ(fresh["description"], texts("answers {value}"));
    EXPECT_EQ(fresh["collected_awards"], json::array());
    ASSERT_EQ(fresh["targets"].size(), 3u);
    EXPECT_EQ(fresh["targets"][1],
              json::parse(R"({"id": "answers-3", "order": 1, "target": 3, "awards":
                  [{"type": "tp", "value": 20}, {"type": "ruby", "value": 2}]})"));

    // Four different words answered right bring both the answers and the words counter to 4. That
    // passes the answers targets 2 and 3, but not 5, and the single words target of 2.
    for (int word = 0; word < 4; ++word) answer(*c, word);
    answer(*c, 4, false);  // a wrong answer counts nothing
    c->sync();

    // Numbers in this push are strings, while the list asked for with getAchivements carries them
    // as JSON numbers.
    json first = *c->waitFor("completedAchivement");
    EXPECT_EQ(first["target_id"], "answers-2");
    EXPECT_EQ(first["target_order"], "0");
    EXPECT_EQ(first["target_value"], "2");
    EXPECT_EQ(first["now_value"], "2");
    EXPECT_EQ(first["target_icon"], "answersIcon");
    EXPECT_EQ(first["target_name"], texts("answers target"));
    // The words achievement (2 different words) is reached on the same answer.
    std::vector<std::string> reached = {first["target_id"]};
    // The loop ends when 300 ms pass without another push, so a target announced twice would show
    // up in the list compared below.
    while (auto next = c->waitFor("completedAchivement", std::chrono::milliseconds(300))) {
        reached.push_back((*next)["target_id"]);
    }
    // The second answer reaches answers-2 and words-2 in that order, and the third reaches
    // answers-3.
    EXPECT_EQ(reached, (std::vector<std::string>{"answers-2", "words-2", "answers-3"}));
    EXPECT_EQ(achievementNamed(*c, "answers")["now_value"], 4);
    // The counter goes on past its last target: 4 words are shown although the ladder ends at 2.
    EXPECT_EQ(achievementNamed(*c, "words")["now_value"], 4);
}

TEST_F(TaskEventsTest, ARewardIsCollectedOnceAndOnlyWhenEarned) {
    auto c = player("dev-collect", "Collector");
    // Three right answers reach the targets 2 and 3 and leave 5 open.
    for (int word = 0; word < 3; ++word) answer(*c, word);
    c->sync();

    EXPECT_EQ(collect(*c, "answers-5"), false) << "not reached";
    EXPECT_EQ(collect(*c, "no-such-target"), false);
    // The higher target is taken first, which shows that the ladder need not be collected from the
    // bottom.
    EXPECT_EQ(collect(*c, "answers-3"), true);
    // The inner parentheses keep the commas of the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(balances(*c), (json{{"tp", "20"}, {"ruby", "2"}}));
    EXPECT_EQ(collect(*c, "answers-3"), false) << "collected already";
    EXPECT_EQ(balances(*c), (json{{"tp", "20"}, {"ruby", "2"}}));

    json listed = achievementNamed(*c, "answers")["collected_awards"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["target_id"], "answers-3");
    EXPECT_TRUE(listed[0]["date"].is_string());
    EXPECT_EQ(collect(*c, "answers-2"), true) << "a lower target stays collectable";
    // The first target adds 10 tp and 1 ruby to the 20 and 2 from before.
    EXPECT_EQ(balances(*c), (json{{"tp", "30"}, {"ruby", "3"}}));
}

TEST_F(TaskEventsTest, TwoHundredCollectsAtOnceGrantTheRewardOnce) {
    auto c = player("dev-rush", "Rusher");
    for (int word = 0; word < 2; ++word) answer(*c, word);
    c->sync();
    const std::string frame = eventFrame("collectAward", {{"target_id", "answers-2"}});
    // The requests go out without waiting for replies, so many of them can be pending when the
    // first is granted.
    for (int i = 0; i < 200; ++i) c->sendRaw(frame);
    int granted = 0, refused = 0;
    // Every request has to be answered. waitFor removes the event it returns, so one reply cannot
    // be counted twice, and the two counts add up to 200.
    for (int i = 0; i < 200; ++i) {
        auto reply = c->waitFor("collectAwardResponse");
        ASSERT_TRUE(reply) << "answer " << i;
        ASSERT_TRUE((*reply)["status"].is_boolean());
        ((*reply)["status"] == true ? granted : refused)++;
    }
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(refused, 199);
    EXPECT_EQ(balances(*c), (json{{"tp", "10"}, {"ruby", "1"}}));
    // The stored rows are counted as well, since a second row would not show in the replies or the
    // balance.
    EXPECT_EQ(countFromOutside(database(), "SELECT COUNT(*) FROM achievement_awards"), 1);
}

TEST_F(TaskEventsTest, AQuestAtThreeOfFiveAtFiveAndCollected) {
    auto c = player("dev-quest", "Quester");
    for (int word = 0; word < 3; ++word) answer(*c, word);
    // The first answer already completes daily-words, whose target is 1. Taking its push from the
    // queue here leaves the next completedQuest below to daily-answers.
    EXPECT_EQ((*c->waitFor("completedQuest"))["quest_id"], "daily-words");
    json q = questNamed(*c, "daily-answers");
    EXPECT_EQ(q["now_value"], 3);
    EXPECT_EQ(q["target_value"], 5);
    EXPECT_EQ(q["completed"], false);
    EXPECT_EQ(q["collected_award"], false);
    EXPECT_EQ(q["icon"], "daily-answersIcon");
    EXPECT_EQ(q["name"], texts("daily-answers {value}"));
    EXPECT_EQ(q["awards"], json::parse(R"([{"type": "tp", "value": 25}])"));
    EXPECT_EQ(collectQuest(*c, "daily-answers"), false) << "3 of 5";

    // Words answered before count again: the quest counts right answers, not new words.
    answer(*c, 0);
    // Words 0 and 1 were among the first three, so the count goes from 3 to 5 while no new word is
    // learned.
    answer(*c, 1);
    json done = *c->waitFor("completedQuest");
    EXPECT_EQ(done["quest_id"], "daily-answers");
    EXPECT_EQ(done["now_value"], "5");
    EXPECT_EQ(done["target_value"], "5");
    EXPECT_EQ(done["quest_icon"], "daily-answersIcon");
    EXPECT_EQ(done["quest_name"], texts("daily-answers {value}"));
    q = questNamed(*c, "daily-answers");
    EXPECT_EQ(q["now_value"], 5);
    EXPECT_EQ(q["completed"], true);
    EXPECT_EQ(q["collected_award"], false);

    EXPECT_EQ(collectQuest(*c, "daily-answers"), true);
    EXPECT_EQ(collectQuest(*c, "daily-answers"), false);
    EXPECT_EQ(collectQuest(*c, "no-such-quest"), false);
    // Only one quest was collected in this test; daily-words is complete but unpaid, so the
    // balance is a single 25.
    EXPECT_EQ(balances(*c)["tp"], "25");
    EXPECT_EQ(questNamed(*c, "daily-answers")["collected_award"], true);
}

TEST_F(TaskEventsTest, QuestsRenewWithTheDayAndYesterdaysCannotBeCollected) {
    auto c = player("dev-day", "Earlybird");
    // Five different words complete both quests. Only daily-words is collected, which leaves
    // daily-answers complete and unpaid when the day changes.
    for (int word = 0; word < 5; ++word) answer(*c, word);
    EXPECT_EQ(collectQuest(*c, "daily-words"), true);
    ASSERT_EQ(questNamed(*c, "daily-answers")["completed"], true);

    // The stored progress now belongs to an earlier day of the player's.
    writeFromOutside(database(),
                     "UPDATE daily_counters SET day = '2000-01-01';"
                     "UPDATE quest_awards SET day = '2000-01-01';");
    // Changing the day in the rows stands in for midnight passing. Progress and awards stored
    // under another day no longer count for today, so both quests look untouched.
    json renewed = questNamed(*c, "daily-answers");
    EXPECT_EQ(renewed["now_value"], 0);
    EXPECT_EQ(renewed["completed"], false);
    EXPECT_EQ(questNamed(*c, "daily-words")["collected_award"], false);
    EXPECT_EQ(collectQuest(*c, "daily-answers"), false) << "yesterday's, never collected";
    // Still the 25 from yesterday's daily-words: renewing the quests takes nothing back.
    EXPECT_EQ(balances(*c)["tp"], "25");

    // Word 6 was not among words 0 to 4. A repeated word would not move words_learned and the
    // quest would stay open.
    answer(*c, 6);  // a new word today
    EXPECT_EQ(collectQuest(*c, "daily-words"), true);
    EXPECT_EQ(balances(*c)["tp"], "50");
    // The lifetime counters go on across the days.
    EXPECT_EQ(achievementNamed(*c, "answers")["now_value"], 6);
}

TEST_F(TaskEventsTest, EpisodesWordsAndSharesFeedTheirCounters) {
    auto c = player("dev-feed", "Feeder");
    c->winEpisode(1, 2);  // words 3 to 6, each answered right twice
    c->winEpisode(1, 3);  // repeats count
    answer(*c, 7);
    answer(*c, 7);         // the same word again: learned once
    answer(*c, 8, false);  // a wrong answer learns nothing
    answer(*c, 8);
    c->emit("usedVisionEnergy");
    c->emit("visionShareButton");
    c->emit("visionShareButton");  // no paid photo since the last share: refused
    c->sync();
    // Both wins are of episode 1, so the counter counts wins and not different episodes.
    EXPECT_EQ(achievementNamed(*c, "episodes")["now_value"], 2);
    // Four words come from the episode and two more from words 7 and 8; the second win brings
    // none.
    EXPECT_EQ(achievementNamed(*c, "words")["now_value"], 4 + 2);
    // Each win sends two right answers for each of 4 words, which makes 16 for both. Words 7, 7
    // and 8 add 3, for 19. The wrong answers, one of them inside the two-star win, add nothing.
    EXPECT_EQ(achievementNamed(*c, "answers")["now_value"], 2 * 8 + 3);
    EXPECT_EQ(achievementNamed(*c, "shares")["now_value"], 1);
    EXPECT_EQ(collect(*c, "shares-1"), true);
}

TEST_F(TaskEventsTest, FriendsCountTheMostAtOnceOnBothSides) {
    // The clients are made by hand because the test needs the ids that registerGuest returns,
    // which player() drops.
    auto a = std::make_unique<TestClient>(server.sessionUrl());
    const std::string aId = a->registerGuest("dev-fa", "Amicable");
    auto b = std::make_unique<TestClient>(server.sessionUrl());
    const std::string bId = b->registerGuest("dev-fb", "Befriended");
    // The request is confirmed to one side before the other accepts it, since the two connections
    // have no order between them. A failed ASSERT leaves only this lambda, not the test.
    auto befriend = [&] {
        a->emit("oyuncuArkadasIstegiGonder", {{"id", bId}});
        ASSERT_TRUE(a->waitFor("successRequestSend"));
        b->emit("oyuncuArkadasIstegiKabulEt", {{"id", aId}});
        ASSERT_TRUE(b->waitFor("successFriendsYesSend"));
    };
    befriend();
    EXPECT_EQ((*a->waitFor("completedAchivement"))["target_id"], "friends-1");
    EXPECT_EQ((*b->waitFor("completedAchivement"))["target_id"], "friends-1");
    EXPECT_EQ(achievementNamed(*a, "friends")["now_value"], 1);

    // Removing and adding the same friend again makes no second friend.
    a->emit("oyuncuArkadasSil", {{"id", bId}});
    ASSERT_TRUE(a->waitFor("successFriendDeleted"));
    befriend();
    // The number of friends went from 1 to 0 and back to 1, and the most at once is still 1.
    // Counting additions would give 2 and reach friends-2.
    EXPECT_EQ(achievementNamed(*a, "friends")["now_value"], 1);
    EXPECT_EQ(achievementNamed(*b, "friends")["now_value"], 1);
    // hasQueued does not wait. The list reply fetched just above was requested after the second
    // befriending, which gives a wrong push the chance to arrive first.
    EXPECT_FALSE(a->hasQueued("completedAchivement"));
}

TEST_F(TaskEventsTest, StatusIsAJsonBooleanAndBadIdsAreRefusedUnanswered) {
    auto c = player("dev-status", "Statused");
    // Nothing has been earned yet, so this is a refusal, and it still has to carry a boolean and
    // not a string or null.
    c->emit("collectAward", {{"target_id", "answers-2"}});
    auto reply = c->waitFor("collectAwardResponse");
    ASSERT_TRUE(reply);
    EXPECT_TRUE((*reply)["status"].is_boolean());

    // The capture starts here, so refusals logged earlier in the process are not counted.
    LogCapture log;
    // Four malformed requests follow: an id too long, a number in place of a string, a missing id
    // and again one too long. Unlike the unknown but well-formed ids above, they get no reply.
    c->emit("collectAward", {{"target_id", std::string(10000, 'a')}});
    c->emit("collectAward", {{"target_id", 7}});
    c->emit("collectQuestAward", json::object());
    c->emit("collectQuestAward", {{"quest_id", std::string(10000, 'q')}});
    // A reply to one of the four would be expected ahead of the one to sync(), so the two checks
    // after it need no timeout.
    c->sync();
    EXPECT_FALSE(c->hasQueued("collectAwardResponse"));
    EXPECT_FALSE(c->hasQueued("collectQuestAwardResponse"));
    c.reset();  // the count of the lines left out is written when the connection ends
    // Lines may be held back and reported as a number, so the sum is compared and not the number
    // of lines.
    EXPECT_TRUE(waitUntil([&] { return accountedFor(log, "event_refused") == 4u; }));
}

TEST_F(TaskEventsTest, CountersStartFromWhatAnOlderServerStored) {
    auto c = player("dev-old", "Veteran");
    for (int word = 0; word < 3; ++word) answer(*c, word);
    c->winEpisode(1, 2);  // words 3 to 6, each answered right twice
    c->sync();
    // The client goes first, then the server, so neither is using the database while its tables
    // are dropped.
    c.reset();
    server.stop();
    // The file as the server before the task tables left it.
    writeFromOutside(
        database(),
        "DROP TABLE task_counters; DROP TABLE daily_counters;"
        "DROP TABLE achievement_awards; DROP TABLE quest_awards;"
        "DROP TABLE friend_requests; DROP INDEX friendships_b; PRAGMA user_version = 5;");
    // The next start has to rebuild the counters from what the older tables still hold. The server
    // may get another port, so the client below asks for the address again.
    server.start();
    auto back = std::make_unique<TestClient>(server.sessionUrl());
    // Only logs in: registerGuest would also send the nickname and language again, and this
    // account has to be found as it was stored.
    back->loginGuest("dev-old");
    // Three single answers and 4 words twice make 11.
    EXPECT_EQ(achievementNamed(*back, "answers")["now_value"], 3 + 8);
    // Words 0 to 2 and 3 to 6 do not overlap, which gives 7 different words.
    EXPECT_EQ(achievementNamed(*back, "words")["now_value"], 3 + 4);
    EXPECT_EQ(achievementNamed(*back, "episodes")["now_value"], 1);
    EXPECT_EQ(questNamed(*back, "daily-answers")["now_value"], 0) << "days start afresh";
}

}  // namespace
}  // namespace wordsky::server::testing
