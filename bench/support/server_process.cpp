/*
 * Runs the servers under test as child processes and measures the CPU time they use.
 * startReferenceServer and startNodePeer prepare a folder, pick a free port and hand a command
 * line to ServerProcess::start, which forks, pins the child to its cores, redirects its output and
 * polls the port until it answers. The returned object owns the process: cpuSeconds reads its
 * usage while it runs, and stop, also called by the destructor, ends and reaps it.
 */
#include "bench/support/server_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/support/node_peers.h"
#include "bench/support/socket_io_client.h"

namespace wordsky::bench {

namespace {

bool listening(std::uint16_t port) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    return !ec;
}

}  // namespace

void raisePriority() {
    // Allowed to root only; elsewhere the run simply shares the cores as they come.
    ::setpriority(PRIO_PROCESS, 0, -10);
}

ServerProcess::ServerProcess(ServerProcess&& other) noexcept
    : pid_(other.pid_), port_(other.port_) {
    // The moved-from object gives up the pid, or its destructor would stop the server its new
    // owner still uses.
    other.pid_ = -1;
}

ServerProcess::~ServerProcess() {
    stop();
}

std::optional<ServerProcess> ServerProcess::start(
    const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
    const std::vector<int>& cores, std::uint16_t port, const std::filesystem::path& log) {
    pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("bench: fork");
        return std::nullopt;
    }
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int cpus = static_cast<int>(std::thread::hardware_concurrency());
        for (int core : cores)
            if (core < cpus) CPU_SET(core, &set);
        // Affinity and priority set here survive exec, so the server starts with them already in
        // place.
        sched_setaffinity(0, sizeof set, &set);
        raisePriority();
        raiseDescriptorLimit();
        for (const auto& [key, value] : environment) ::setenv(key.c_str(), value.c_str(), 1);
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // Reached only when exec fails; the message goes to the log if that opened, and _exit
        // leaves without running the parent's exit handlers in the child.
        std::perror("bench: exec");
        ::_exit(127);
    }
    // From here the object owns the child, so giving up at the deadline also stops it.
    ServerProcess process(pid, port);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (listening(port)) return process;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // waitpid has already reaped the child, so the pid is cleared and the destructor won't
            // signal a number the system may reuse.
            process.pid_ = -1;
            std::printf("bench: %s ended before it listened (see %s)\n", argv[0].c_str(),
                        log.c_str());
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("bench: %s does not listen on port %u (see %s)\n", argv[0].c_str(), port,
                log.c_str());
    return std::nullopt;
}

double ServerProcess::cpuSeconds() const {
    if (pid_ <= 0) return 0;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold spaces, in brackets.
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // Skips the bracket and the space after it, so the first field read is number 3; 14 and 15 are
    // user and system time in clock ticks.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) {
            system = std::stod(field);
            break;
        }
    }
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void ServerProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // waitpid returns 0 while the child still runs, so the loop ends once it is reaped.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Makes a second call, such as the destructor's after an explicit stop, do nothing.
    pid_ = -1;
}

std::uint16_t freePort() {
    boost::asio::io_context io;
    // Port 0 lets the system choose; the acceptor closes on return so the server can bind the
    // number.
    boost::asio::ip::tcp::acceptor acceptor(
        io, {boost::asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(0)});
    return acceptor.local_endpoint().port();
}

std::vector<int> serverCores() {
    return {0, 1};
}

std::filesystem::path scratch(const std::string& name) {
    return std::filesystem::path(WORDSKY_BINARY_DIR) / "bench-data" /
           (name + "-" + std::to_string(::getpid()));
}

std::optional<ServerProcess> startReferenceServer(const std::filesystem::path& folder,
                                                  const nlohmann::json& settings,
                                                  const std::filesystem::path& content) {
    // Clears what an earlier run left, so the server starts on a new database.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "content");
    nlohmann::json config = {{"max_connections", 20000},
                             {"max_connections_per_address", 20000},
                             // Benchmark players answer as fast as their round trips allow.
                             {"message_rate", 100000},
                             {"message_burst", 100000}};
    // Merged over the defaults, so a caller's key wins.
    config.update(settings);
    const auto configFile = folder / "settings.json";
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the server starts.
    std::ofstream(configFile) << config.dump(2);
    const std::uint16_t port = freePort();
    return ServerProcess::start(
        {WORDSKY_BINARY_DIR "/bin/wordsky-server", "--config", configFile.string(), "--port",
         std::to_string(port), "--database", (folder / "server.sqlite").string(), "--content",
         (content.empty() ? folder / "content" : content).string(), "--resources",
         WORDSKY_RESOURCES_DIR, "--log-level", "info"},
        {}, serverCores(), port, folder / "server.log");
}

std::optional<ServerProcess> startNodePeer(const std::filesystem::path& folder) {
    const std::filesystem::path source = WORDSKY_SOURCE_DIR "/bench/peers";
    const auto modules = nodePeerModules();
    if (!modules) return std::nullopt;
    std::filesystem::create_directories(folder);
    const std::uint16_t port = freePort();
    // NODE_PATH points Node at the build folder's packages, since the script itself lies in the
    // source tree.
    return ServerProcess::start(
        {"node", (source / "socket_io_echo.js").string(), std::to_string(port)},
        {{"NODE_PATH", modules->string()}}, serverCores(), port, folder / "peer.log");
}

}  // namespace wordsky::bench
