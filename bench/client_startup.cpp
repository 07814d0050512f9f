// Start-up of the real client as a player feels it, timed from outside the process:
// - to the first drawn frame: build/bin/wordsky headless with --frames 1 (it draws the
//   splash's first frame and quits), from the spawn to its exit, teardown included;
// - a returning player to the main menu: the real reference server on a free loopback port,
//   a first start (consent, nickname, target language) to make the account, then the client
//   started again on the same data folder with a script that quits as the main menu arrives,
//   from the spawn to its exit, with the process's CPU time.
// Seven runs of each, after one untimed run that warms the file cache; medians.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/bench_result.h"
#include "support/server_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kBin = fs::path(WORDSKY_BINARY_DIR) / "bin";
constexpr int kRuns = 7;
constexpr double kFirstFrameGoalMs = 300.0;
/// What the screens must wait for on the way: 0.5 s from the splash's end to its check of the
/// connection, and the login bar's climb at 0.65 of its length a second (1.54 s); the splash
/// animation (0.6 s) and the boot on top.
constexpr double kMenuGoalS = 2.9;

struct Run {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;
};

pid_t spawn(const std::vector<std::string>& argv, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

Run timed(const std::vector<std::string>& argv, const fs::path& log) {
    Run run;
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, log);
    if (pid <= 0) return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    run.cpuSeconds = secs(usage.ru_utime) + secs(usage.ru_stime);
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> client(const fs::path& data, const std::string& server,
                                std::vector<std::string> extra) {
    std::vector<std::string> argv{(kBin / "wordsky").string(),
                                  "--headless",
                                  "--language",
                                  "en_US.UTF-8",
                                  "--data",
                                  data.string(),
                                  "--server",
                                  server};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

const char* kFirstStart = R"(wait-scene Splash 10
advance 0.5
tap-text I AGREE
wait-scene LoginAccounts 20
advance 2
type **/usernameInput Benchmark
press firstLoginPopupNextButton
advance 1
press changeTargetLanguage:1
press secondLoginPopupNextButton
wait-scene MainMenu 20
)";

const char* kToTheMenu = "wait-scene MainMenu 30\nquit\n";

}  // namespace

int main() {
    const fs::path folder =
        fs::temp_directory_path() / ("wordsky-startup-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    int failures = 0;

    // The first frame needs no server: nothing listens on port 9.
    std::vector<double> firstFrame;
    for (int i = 0; i <= kRuns; ++i) {
        const fs::path data = folder / ("first-frame-" + std::to_string(i));
        const Run r = timed(client(data, "http://127.0.0.1:9", {"--fast", "--frames", "1"}),
                            folder / "first-frame.log");
        if (r.status != 0) {
            std::cerr << "client_startup: the client failed to draw its first frame:\n"
                      << readFile(folder / "first-frame.log");
            ++failures;
            break;
        }
        if (i > 0) firstFrame.push_back(r.seconds * 1000.0);
    }

    std::vector<double> toMenu, toMenuCpu;
    {
        // The generated media, as a player's server has them.
        const auto server =
            wordsky::bench::startReferenceServer(folder / "server", nlohmann::json::object(),
                                                 fs::path(WORDSKY_BINARY_DIR) / "generated");
        const std::string address =
            server ? "http://127.0.0.1:" + std::to_string(server->port()) : "";
        const fs::path data = folder / "returning";
        fs::create_directories(data);
        std::ofstream(folder / "first-start.txt") << kFirstStart;
        std::ofstream(folder / "to-the-menu.txt") << kToTheMenu;
        if (address.empty()) {
            std::cerr << "client_startup: the reference server did not start\n";
            ++failures;
        } else if (timed(client(data, address, {"--script", (folder / "first-start.txt").string()}),
                         folder / "first-start.log")
                       .status != 0) {
            std::cerr << "client_startup: the first start did not reach the main menu:\n"
                      << readFile(folder / "first-start.log");
            ++failures;
        } else {
            for (int i = 0; i <= kRuns; ++i) {
                const Run r = timed(
                    client(data, address, {"--script", (folder / "to-the-menu.txt").string()}),
                    folder / "to-the-menu.log");
                if (r.status != 0) {
                    std::cerr << "client_startup: the returning player did not reach the menu:\n"
                              << readFile(folder / "to-the-menu.log");
                    ++failures;
                    break;
                }
                if (i == 0) continue;
                toMenu.push_back(r.seconds);
                toMenuCpu.push_back(r.cpuSeconds);
            }
        }
    }

    if (!firstFrame.empty()) {
        std::cout << "first frame: median " << median(firstFrame) << " ms of " << firstFrame.size()
                  << " runs\n";
        wordsky::bench::printResult(wordsky::bench::atMost("start-up to the first frame", "ms",
                                                           median(firstFrame), kFirstFrameGoalMs));
    }
    if (!toMenu.empty()) {
        std::cout << "returning player to the main menu: median " << median(toMenu) << " s, CPU "
                  << median(toMenuCpu) << " s\n";
        wordsky::bench::printResult(wordsky::bench::atMost(
            "returning player, start to the main menu", "s", median(toMenu), kMenuGoalS));
        wordsky::bench::BenchResult cpu;
        cpu.metric = "returning player, CPU to the main menu";
        cpu.unit = "s";
        cpu.goal = "none";
        cpu.figure = median(toMenuCpu);
        cpu.met = true;
        wordsky::bench::printResult(cpu);
    }
    fs::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
