// wordsky-bot against the reference server: a short run of 20 players, and its exit status.
#include <fstream>
#include <sstream>

#include "end_to_end.h"

namespace wordsky::end_to_end {
namespace {

const fs::path kBot = fs::path(WORDSKY_BINARY_DIR) / "bin" / "wordsky-bot";

/// A duel of 4 s (20 ticks of 0.2 s), so that duels end by their clock within a 10 s run.
struct BotSmoke : EndToEnd {
    std::vector<std::string> serverArgs() override {
        const fs::path config = dir.path() / "short-duels.json";
        std::ofstream(config) << R"({"duel_tick": 0.2, "duel_length": 20})";
        return {"--config", config.string()};
    }

    int runBot(const std::vector<std::string>& args, const fs::path& log) {
        std::vector<std::string> argv{kBot.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t bot = startProgram(argv, log);
        return bot > 0 ? waitExit(bot) : -1;
    }
};

TEST_F(BotSmoke, TwentyPlayersPlayDuelsToTheirEndAndLeave) {
    if (!fs::exists(kBot)) GTEST_SKIP() << "wordsky-bot is not built";
    const fs::path report = dir.path() / "report.json";
    const fs::path log = dir.path() / "bot.log";
    const int status = runBot({"--server", server().address(), "--players", "20", "--seconds", "10",
                               "--think", "100-300", "--json", report.string()},
                              log);
    EXPECT_EQ(status, 0) << readFile(log);

    const nlohmann::json r = readJson(report);
    ASSERT_TRUE(r.is_object()) << readFile(log);
    EXPECT_EQ(r["passed"], true) << r["reason"];
    EXPECT_EQ(r["logged_in"], 20);
    EXPECT_EQ(r["dropped"], 0);
    EXPECT_GE(r["duels"]["between_players"].get<int>(), 5);
    EXPECT_GE(r["duels"]["played_to_the_end"].get<int>(), 1);
    const auto& events = r["events"];
    for (const char* kind : {"login", "getTPandRuby", "multiplayerSirayaEkle", "imReady3",
                             "iClicked", "ping", "OzelGuc_KelimeBuz", "sendEmoji"}) {
        ASSERT_TRUE(events.contains(kind)) << kind;
        EXPECT_GE(events[kind]["answered"].get<int>(), 1) << kind;
        EXPECT_EQ(events[kind]["unanswered"], 0) << kind;
    }
    // The players send only what the game sends: the server refused nothing, but for an answer
    // that crossed the duel's end on the way (as a person's may).
    std::istringstream lines(server().log());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("event_refused") == std::string::npos) continue;
        EXPECT_NE(line.find("reason=\"not in a duel\""), std::string::npos) << line;
    }
}

TEST_F(BotSmoke, FailsWithTheReasonWhenNoPlayerGetsIn) {
    if (!fs::exists(kBot)) GTEST_SKIP() << "wordsky-bot is not built";
    const std::string address = server().address();
    ASSERT_EQ(server().stop(), 0);
    const fs::path log = dir.path() / "bot.log";
    EXPECT_EQ(runBot({"--server", address, "--players", "3", "--seconds", "1"}, log), 1);
    const std::string text = readFile(log);
    EXPECT_NE(text.find("0 of 3 players logged in"), std::string::npos) << text;
    EXPECT_NE(text.find("could not connect"), std::string::npos) << text;
}

}  // namespace
}  // namespace wordsky::end_to_end
