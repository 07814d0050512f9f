// Whole duels of the real client on the real reference server: a player against the server's
// bot, and two players against each other, each with a joker and an emoji. The server runs
// its duel clock at twice the speed so that a duel takes some twenty seconds.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "end_to_end.h"

namespace wordsky {
namespace {

using namespace end_to_end;

/// A reference server whose bot joins after `botDelay` seconds and whose duels last 20 s.
struct DuelEndToEnd : EndToEnd {
    double botDelay = 1.0;
    std::vector<std::string> serverArgs() override {
        const fs::path config = dir.path() / "duel-settings.json";
        std::ofstream(config) << nlohmann::json{
            {"bot_delay", botDelay},
            {"duel_tick", 0.5},
            {"duel_length", 40}}.dump();
        return {"--config", config.string()};
    }

    /// A new player named `nickname` in the data folder `client`, standing in the main menu.
    void newPlayer(const fs::path& client, const std::string& nickname) {
        fs::create_directories(shots / nickname);
        ASSERT_EQ(runClient(server().address(), client, "first_start_flow.txt",
                            {{"SHOTS", (shots / nickname).string()}, {"NICKNAME_HERE", nickname}}),
                  0)
            << readFile(client / "client.log");
    }
    static bool active(const nlohmann::json& dump, const std::string& path) {
        const auto node = dumpedNode(dump, path);
        return node.is_object() && node.value("active", false);
    }
    /// Lines of the server's log matching `pattern`.
    static int lines(const std::string& log, const std::string& pattern) {
        const std::regex re(pattern);
        return static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), re),
                                              std::sregex_iterator()));
    }
};

const char* const kModal = "FrontCanvas/winnerLoserModal";
const char* const kSide1 = "FrontCanvas/winnerLoserModal/Panel/Side1";
const char* const kSide2 = "FrontCanvas/winnerLoserModal/Panel/Side2";

TEST_F(DuelEndToEnd, APlayerPlaysTheBotToTheResultPanel) {
    const fs::path client = dir.path() / "client";
    ASSERT_NO_FATAL_FAILURE(newPlayer(client, "Lapwing"));
    ASSERT_EQ(
        runClient(server().address(), client, "duel_bot_flow.txt", {{"SHOTS", shots.string()}}), 0)
        << readFile(client / "client.log");
    const std::string serverLog = server().log();
    EXPECT_EQ(server().stop(), 0);

    const auto joker = readJson(shots / "bot-4-joker.json");
    EXPECT_EQ(joker["scene"], "GameMulti");
    EXPECT_FALSE(active(joker, "Canvas/jokerBox/OzelGuc_KelimeBuz")) << "played";
    const auto result = readJson(shots / "bot-5-result.json");
    EXPECT_EQ(result["scene"], "GameMulti");
    EXPECT_TRUE(active(result, kModal));
    EXPECT_EQ(dumpedText(result, std::string(kSide1) + "/player1Name"), "Lapwing");
    EXPECT_FALSE(dumpedText(result, std::string(kSide2) + "/player2Name").empty());
    const int mine = std::stoi(dumpedText(result, std::string(kSide1) + "/player1Score"));
    EXPECT_GT(mine, 0) << "every word answered right scores";
    EXPECT_EQ(dumpedText(result, "Canvas/TopBar/You/ScoreBadge/scoreText"), std::to_string(mine))
        << "the last score shown is the result's";
    // The bot may play jokers too; this player's is the one of its id.
    std::smatch player;
    ASSERT_TRUE(
        std::regex_search(serverLog, player, std::regex(R"(nickname_set \S+ player=(\d+))")));
    EXPECT_EQ(lines(serverLog,
                    "duel_joker duel=\\d+ player=" + player[1].str() + " joker=OzelGuc_KelimeBuz"),
              1)
        << serverLog;
    EXPECT_EQ(lines(serverLog, R"(duel_over duel=\d+)"), 1);
    // A ready or an answer sent as the duel's clock ran out crosses its end on the way (as a
    // person's may) and is refused; while the duel ran, nothing may be.
    const std::string whileItRan = serverLog.substr(0, serverLog.find("duel_over"));
    EXPECT_EQ(
        lines(whileItRan, R"(event_refused[^\n]*event=(iClicked|imReadyForNewWord|sendEmoji))"), 0)
        << "every answer and emoji was taken:\n"
        << serverLog;
    for (const char* shot : {"bot-1-search", "bot-2-countdown", "bot-3-verdict", "bot-5-result"})
        EXPECT_TRUE(fs::exists(shots / (std::string(shot) + ".png"))) << shot;
}

struct TwoPlayers : DuelEndToEnd {
    TwoPlayers() { botDelay = 120.0; }
};

TEST_F(TwoPlayers, TwoPlayersDuelEachOtherWithAJokerAndAnEmojiEachAndARematch) {
    const fs::path freezer = dir.path() / "freezer";
    const fs::path frozen = dir.path() / "frozen";
    ASSERT_NO_FATAL_FAILURE(newPlayer(freezer, "Redstart"));
    ASSERT_NO_FATAL_FAILURE(newPlayer(frozen, "Whinchat"));
    // No advertisement covers the result of these two.
    for (const fs::path& client : {freezer, frozen})
        std::ofstream(client / "services.json") << R"({"ads": {"failLoads": true}})";
    const pid_t a = startClient(server().address(), freezer, "duel_freezer_flow.txt",
                                {{"SHOTS", shots.string()}});
    const pid_t b = startClient(server().address(), frozen, "duel_frozen_flow.txt",
                                {{"SHOTS", shots.string()}});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const int exitA = waitExit(a);
    const int exitB = waitExit(b);
    const std::string serverLog = server().log();
    EXPECT_EQ(server().stop(), 0);
    ASSERT_EQ(exitA, 0) << readFile(freezer / "client.log");
    ASSERT_EQ(exitB, 0) << readFile(frozen / "client.log");

    EXPECT_EQ(lines(serverLog, R"(duel_start duel=\d+ player1=\d+ player2=\d+)"), 2)
        << "they met each other, and again for the rematch\n"
        << serverLog;
    EXPECT_EQ(lines(serverLog, R"(duel_joker duel=\d+ player=\d+ joker=OzelGuc_KelimeBuz)"), 2);
    const auto ice = readJson(shots / "frozen-2-ice.json");
    EXPECT_TRUE(active(ice, "Canvas/player1JokerFeeling/iceFeeling"));
    EXPECT_TRUE(active(readJson(shots / "freezer-emoji.json"), "FrontCanvas/player2Emoji"))
        << "the emoji reached the other side";

    const auto resultA = readJson(shots / "freezer-result.json");
    const auto resultB = readJson(shots / "frozen-4-result.json");
    ASSERT_TRUE(active(resultA, kModal));
    ASSERT_TRUE(active(resultB, kModal));
    // Each sees itself on the left and the other on the right, with the same scores.
    EXPECT_EQ(dumpedText(resultA, std::string(kSide1) + "/player1Name"), "Redstart");
    EXPECT_EQ(dumpedText(resultA, std::string(kSide2) + "/player2Name"), "Whinchat");
    EXPECT_EQ(dumpedText(resultB, std::string(kSide1) + "/player1Name"), "Whinchat");
    EXPECT_EQ(dumpedText(resultA, std::string(kSide1) + "/player1Score"),
              dumpedText(resultB, std::string(kSide2) + "/player2Score"));
    EXPECT_EQ(dumpedText(resultA, std::string(kSide2) + "/player2Score"),
              dumpedText(resultB, std::string(kSide1) + "/player1Score"));
    // The rematch: both on a new duel screen.
    for (const char* shot : {"freezer-rematch", "frozen-5-rematch"}) {
        const auto rematch = readJson(shots / (std::string(shot) + ".json"));
        EXPECT_EQ(rematch["scene"], "GameMulti") << shot;
        EXPECT_FALSE(active(rematch, kModal)) << shot;
    }
    // One crown at most, on the same player on both screens.
    EXPECT_EQ(active(resultA, std::string(kSide1) + "/player1Crown"),
              active(resultB, std::string(kSide2) + "/player2Crown"));
    EXPECT_FALSE(active(resultA, std::string(kSide1) + "/player1Crown") &&
                 active(resultA, std::string(kSide2) + "/player2Crown"));
}

}  // namespace
}  // namespace wordsky
