// The real client against the real reference server on a free loopback port, driven by the
// first-start script. Skipped only when the two programs have not been built.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/scene_harness.h"

extern char** environ;

namespace wordsky {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

/// Starts `argv` with standard error (and output) going to `log`.
pid_t spawnLogged(const std::vector<std::string>& argv, const fs::path& log) {
    std::vector<char*> args;
    std::vector<std::string> copy = argv;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int waitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(FirstStart, ANewPlayerGoesFromTheConsentToTheMainMenuOnTheReferenceServer) {
    const fs::path bin = fs::path(WORDSKY_BINARY_DIR) / "bin";
    if (!fs::exists(bin / "wordsky") || !fs::exists(bin / "wordsky-server"))
        GTEST_SKIP() << "the programs are not built";
    harness::TempDir dir;

    const pid_t server =
        spawnLogged({(bin / "wordsky-server").string(), "--port", "0", "--database",
                     (dir.path() / "server.db").string(), "--content",
                     (fs::path(WORDSKY_BINARY_DIR) / "generated").string(), "--resources",
                     WORDSKY_RESOURCES_DIR},
                    dir.path() / "server.log");
    ASSERT_GT(server, 0);
    std::smatch port;
    const std::regex listening(R"(listening address=\S+ port=(\d+))");
    std::string serverLog;
    for (int i = 0; i < 300 && !std::regex_search(serverLog, port, listening); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        serverLog = readFile(dir.path() / "server.log");
    }
    if (port.empty()) {
        kill(server, SIGTERM);
        waitExit(server);
        FAIL() << "the server did not start:\n" << serverLog;
    }

    const fs::path shots = dir.path() / "shots";
    fs::create_directories(shots);
    const std::string flow =
        replaceAll(replaceAll(readFile(fs::path(WORDSKY_TEST_DATA_DIR) / "first_start_flow.txt"),
                              "SHOTS", shots.string()),
                   "NICKNAME_HERE", "Nightowl");
    std::ofstream(dir.path() / "flow.txt") << flow;
    const pid_t client = spawnLogged(
        {(bin / "wordsky").string(), "--headless", "--language", "en_US.UTF-8", "--data",
         (dir.path() / "client").string(), "--server", "http://127.0.0.1:" + port[1].str(),
         "--script", (dir.path() / "flow.txt").string()},
        dir.path() / "client.log");
    ASSERT_GT(client, 0);
    const int clientExit = waitExit(client);
    kill(server, SIGTERM);
    EXPECT_EQ(waitExit(server), 0);

    ASSERT_EQ(clientExit, 0) << readFile(dir.path() / "client.log");
    for (const char* shot :
         {"1-consent", "2-splash", "3-login", "4-nickname", "5-target-language", "6-main-menu"}) {
        const fs::path file = shots / (std::string(shot) + ".png");
        EXPECT_TRUE(fs::exists(file) && fs::file_size(file) > 1000) << shot;
    }
    EXPECT_NE(readFile(dir.path() / "client.log").find("MainMenu: arrived"), std::string::npos);

    // Each step's dump shows where the player is and what the game has stored so far.
    struct Step {
        const char* name;
        const char* scene;
        std::vector<std::pair<const char*, nlohmann::json>> prefs;
    };
    const std::vector<Step> steps{
        {"1-consent",
         "Splash",
         {{"nativeLanguage", 0}, {"nativeLanguageSelected", 1}, {"targetLanguage", 0}}},
        {"2-splash", "Splash", {{"privacyPolicy", 1}}},
        {"3-login", "LoginAccounts", {{"privacyPolicy", 1}}},
        {"6-main-menu", "MainMenu", {{"userName", "Nightowl"}, {"targetLanguage", 1}}},
    };
    for (const auto& step : steps) {
        std::ifstream in(shots / (std::string(step.name) + ".json"));
        ASSERT_TRUE(in) << step.name;
        const auto dump = nlohmann::json::parse(in);
        EXPECT_EQ(dump["scene"], step.scene) << step.name;
        for (const auto& [key, value] : step.prefs)
            EXPECT_EQ(dump["prefs"][key], value) << step.name << " " << key;
    }
    std::ifstream consent(shots / "1-consent.json");
    EXPECT_FALSE(nlohmann::json::parse(consent)["prefs"].contains("privacyPolicy"))
        << "nothing agreed before the tap";
}

}  // namespace
}  // namespace wordsky
