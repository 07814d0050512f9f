// The bot as an opponent: a lone seeker meets it, it plays like a player (answers, now and then
// a joker, an emoji at the end) and a player of fixed accuracy both wins and loses against it.
#include "server/duel/duel_bot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "duel_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

int number(const json& data, const std::string& key) {
    return std::stoi(data.at(key).get<std::string>());
}

TEST(DuelAgainstTheBot, APlayerOfFixedAccuracyWinsSomeAndLosesSome) {
    ServerFixture server{
        std::filesystem::temp_directory_path() / ("wsk-bot-" + std::to_string(::getpid())),
        fastDuelSettings()};
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    std::mt19937 random(20240611);
    std::bernoulli_distribution sixInTen(0.6);
    auto pick = [&](const json& words) -> std::optional<int> {
        return sixInTen(random) ? words["word1"].get<int>() : words["word2"].get<int>();
    };

    int wins = 0, losses = 0, jokers = 0, botRight = 0, botAnswers = 0;
    const char* const levelNames[] = {"SkyBot Rookie", "SkyBot Scout", "SkyBot Ranger",
                                      "SkyBot Expert", "SkyBot Master"};
    auto enough = [&] { return wins > 0 && losses > 0 && jokers > 0 && botAnswers >= 40; };
    for (int duel = 0; duel < 40 && !enough(); ++duel) {
        // The bot's level follows the player's duel points.
        a->emit("userProfile");
        auto profile = a->waitFor("userProfile");
        ASSERT_TRUE(profile);
        const int level = botLevelFor(number(*profile, "lp"));
        a->emit("multiplayerSirayaEkle");
        auto start = a->waitFor("gameStart");
        ASSERT_TRUE(start) << duel;
        EXPECT_EQ((*start)["rakipUsername"], levelNames[level - 1]);
        std::optional<json> over;
        int jokersHere = 0;
        {
            ScriptedPlayer player(*a, pick);
            openDuelScreen(*a);
            over = player.gameOver(std::chrono::seconds(10));
            for (const char* joker :
                 {"OzelGuc_EkranKarartma", "OzelGuc_KelimeBuz", "OzelGuc_SureUzat"}) {
                jokersHere += player.count(joker);
            }
        }
        ASSERT_TRUE(over) << duel;
        // The seeker is player 1.
        EXPECT_EQ((*over)["yourPlayerNumber"], "1");
        wins += (*over)["player1Winner"] == "true";
        losses += (*over)["player2Winner"] == "true";
        jokers += jokersHere;
        botRight += number(*over, "opoonentTrueCount");
        botAnswers += number(*over, "opoonentTrueCount") + number(*over, "opoonentFalseCount");
        EXPECT_EQ((*over)["opponentLP"], "+0");  // the bot earns no points
        auto emoji = a->waitFor("takeEmoji");
        ASSERT_TRUE(emoji) << "the bot sends an emoji at the end";
        EXPECT_LE(number(*emoji, "emojiID"), 4);
        a->takeAll();
    }
    EXPECT_GT(wins, 0);
    EXPECT_GT(losses, 0);
    EXPECT_GT(jokers, 0);
    // Its accuracy by level is the rules' test; here it is neither always right nor always wrong.
    ASSERT_GE(botAnswers, 40);
    EXPECT_GT(botRight, 0);
    EXPECT_LT(botRight, botAnswers);
}

}  // namespace
}  // namespace wordsky::server::testing
