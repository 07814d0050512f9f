// The end-to-end programs: process start-up and the reference server's port.
#include "end_to_end.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace wordsky::end_to_end {
namespace {

const fs::path kBin = fs::path(WORDSKY_BINARY_DIR) / "bin";

/// Starts `argv` with standard error (and output) going to `log` and the variables of
/// `environment` ("NAME=value") added to this process's.
pid_t spawnLogged(const std::vector<std::string>& argv, const fs::path& log,
                  const std::vector<std::string>& environment = {}) {
    // The added variables go in first, and an inherited one of the same name is then left out, so
    // each override appears once. The compared name keeps its "=": "DISPLAY=" matches "DISPLAY=:1"
    // but not "DISPLAY_X=1".
    std::vector<std::string> variables = environment;
    for (char** e = environ; *e; ++e) {
        const std::string name = std::string(*e).substr(0, std::string(*e).find('=') + 1);
        bool replaced = false;
        for (const auto& v : environment) replaced = replaced || v.rfind(name, 0) == 0;
        if (!replaced) variables.emplace_back(*e);
    }
    // These pointers look into the strings of `variables`, which must not grow or change from here
    // until the spawn. The null entry ends the list.
    std::vector<char*> env;
    for (auto& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    std::vector<char*> args;
    // posix_spawn takes pointers to non-const characters, so the arguments are copied to get
    // writable ones.
    std::vector<std::string> copy = argv;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order: output is opened on the log first, then errors
    // are duplicated from it. Both share one file offset and don't overwrite each other. An
    // earlier log is emptied.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // args[0] is used as a path, without a search of PATH. Failure comes back as the return value,
    // not through errno.
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

}  // namespace

// The child inherits this process's environment unchanged. A positive result should be handed to
// waitExit, which reaps it.
pid_t startProgram(const std::vector<std::string>& argv, const fs::path& log) {
    return spawnLogged(argv, log);
}

// A file that can't be opened reads as an empty string.
std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search resumes after the inserted text, so `to` may contain `from`: "aa" with "a" replaced
// by "ab" gives "abab" and ends. `from` must not be empty, as that matches everywhere.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// With exceptions off, a missing or malformed file gives a discarded value, for which is_object()
// is false.
nlohmann::json readJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

// Returns a copy of the first node with this path, or JSON null if there is none or the dump isn't
// usable.
nlohmann::json dumpedNode(const nlohmann::json& dump, const std::string& path) {
    if (!dump.is_object() || !dump.contains("nodes")) return nullptr;
    for (const auto& node : dump["nodes"]) {
        if (node.value("path", "") == path) return node;
    }
    return nullptr;
}

// Empty both for a missing node and for one without text.
std::string dumpedText(const nlohmann::json& dump, const std::string& path) {
    const nlohmann::json node = dumpedNode(dump, path);
    return node.is_object() ? node.value("text", "") : "";
}

// Blocks until the process ends. Death by a signal is reported as 128 plus its number, so SIGTERM
// (15) gives 143 and can't pass for a clean 0.
int waitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool programsBuilt() {
    return fs::exists(kBin / "wordsky") && fs::exists(kBin / "wordsky-server");
}

// Port 0 lets the system choose a free port, which is then read from the server's log. If no port
// turns up, address_ stays empty, and SetUp tests for that.
ReferenceServer::ReferenceServer(const fs::path& folder, const std::vector<std::string>& extraArgs)
    : log_(folder / "server.log") {
    std::vector<std::string> argv = {(kBin / "wordsky-server").string(),
                                     "--port",
                                     "0",
                                     "--database",
                                     (folder / "server.db").string(),
                                     "--content",
                                     (fs::path(WORDSKY_BINARY_DIR) / "generated").string(),
                                     "--resources",
                                     WORDSKY_RESOURCES_DIR};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    pid_ = spawnLogged(argv, log_);
    std::smatch port;
    const std::regex listening(R"(listening address=\S+ port=(\d+))");
    // Up to a minute: a sanitizer build of the server takes several seconds to read its pictures.
    for (int i = 0; pid_ > 0 && i < 3000; ++i) {
        const std::string text = log();
        if (std::regex_search(text, port, listening)) {
            address_ = "http://127.0.0.1:" + port[1].str();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Asks the server to end and returns its exit status. Clearing pid_ makes a second call return -1
// rather than signal a process id that may have been reused.
int ReferenceServer::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    const int status = waitExit(pid_);
    pid_ = -1;
    return status;
}

pid_t startClient(const std::string& server, const fs::path& dataFolder, const std::string& script,
                  const Replacements& replacements, const std::vector<std::string>& extraArguments,
                  const ClientRun& run) {
    std::string flow = readFile(fs::path(WORDSKY_TEST_DATA_DIR) / script);
    // Replacements apply in turn, so a later one also acts on text put in by an earlier one.
    for (const auto& [from, to] : replacements) flow = replaceAll(flow, from, to);
    fs::create_directories(dataFolder);
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the client starts.
    std::ofstream(dataFolder / "flow.txt") << flow;
    std::vector<std::string> argv{(kBin / "wordsky").string(),
                                  "--language",
                                  run.language,
                                  "--data",
                                  dataFolder.string(),
                                  "--server",
                                  server,
                                  "--script",
                                  (dataFolder / "flow.txt").string()};
    std::vector<std::string> environment;
    // Without a display the client runs headless. With one it gets a window through X11, and SDL
    // writes the sound to a file in the data folder instead of a device.
    if (run.display.empty()) {
        argv.emplace_back("--headless");
    } else {
        argv.insert(argv.end(), {"--window", "540x960"});
        environment = {"DISPLAY=" + run.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                       "SDL_DISKAUDIOFILE=" + (dataFolder / "sound.raw").string()};
    }
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    return spawnLogged(argv, dataFolder / "client.log", environment);
}

int runClient(const std::string& server, const fs::path& dataFolder, const std::string& script,
              const Replacements& replacements, const std::vector<std::string>& extraArguments,
              const ClientRun& run) {
    const pid_t client = startClient(server, dataFolder, script, replacements, extraArguments, run);
    // -1 means the client could not be started.
    return client > 0 ? waitExit(client) : -1;
}

void EndToEnd::SetUp() {
    if (!programsBuilt()) GTEST_SKIP() << "the programs are not built";
    // serverArgs() is virtual and is called here, after construction, so overrides apply and see
    // fields set by a derived constructor, such as a longer bot delay. Any settings file it writes
    // exists before the server starts.
    reference = std::make_unique<ReferenceServer>(dir.path(), serverArgs());
    ASSERT_FALSE(reference->address().empty()) << "the server did not start:\n" << reference->log();
    shots = dir.path() / "shots";
    fs::create_directories(shots);
}

}  // namespace wordsky::end_to_end
