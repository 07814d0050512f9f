// A duel feeds the achievements and quests: the winner's duel wins, both players' right answers
// and first right answers of a word, announced as the duel's result is stored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "duel_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

json named(TestClient& c, const char* request, const char* reply, const char* list,
           const std::string& id) {
    c.emit(request);
    auto answer = c.waitFor(reply);
    if (!answer) return json::object();
    for (const json& entry : (*answer)[list]) {
        if (entry["id"] == id) return entry;
    }
    return json::object();
}

TEST(DuelTasks, TheWinnersDuelAndBothPlayersAnswersAreCounted) {
    ServerFixture server{
        std::filesystem::temp_directory_path() / ("wsk-duel-tasks-" + std::to_string(::getpid())),
        fastDuelSettings()};
    server.start();
    DuelPlayer a = newPlayer(server, "dev-win", "Winner one");
    DuelPlayer b = newPlayer(server, "dev-lose", "Loser two");
    matchInQueue(a, b);
    int rights = 0;
    {
        // The scripted sides read their connections until they go.
        ScriptedPlayer right(*a, pickRight);
        ScriptedPlayer wrong(*b, pickWrong);
        openDuelScreen(*a);
        openDuelScreen(*b);
        ASSERT_TRUE(right.gameOver(std::chrono::seconds(20)));
        ASSERT_TRUE(wrong.gameOver(std::chrono::seconds(20)));
        rights = right.count("earnSuccessWord");
        ASSERT_GE(rights, 1);
    }

    EXPECT_EQ(named(*a, "getAchivements", "takeAchivements", "achivements", "duels")["now_value"],
              1);
    EXPECT_EQ(named(*a, "getAchivements", "takeAchivements", "achivements", "answers")["now_value"],
              rights);
    EXPECT_EQ(named(*a, "getQuests", "takeQuests", "quests", "daily-duels")["now_value"], 1);
    // Words repeat over a long duel of the test's twelve words; each counts once.
    const std::int64_t distinct =
        readDatabase(server.settings().databasePath,
                     "SELECT COUNT(DISTINCT word_id) FROM portfolio WHERE correct > 0 AND "
                     "player_id = " +
                         a.id);
    ASSERT_GE(distinct, 1);
    EXPECT_EQ(named(*a, "getAchivements", "takeAchivements", "achivements", "words")["now_value"],
              distinct);
    EXPECT_EQ(named(*b, "getAchivements", "takeAchivements", "achivements", "duels")["now_value"],
              0);
    EXPECT_EQ(named(*b, "getAchivements", "takeAchivements", "achivements", "answers")["now_value"],
              0);
}

}  // namespace
}  // namespace wordsky::server::testing
