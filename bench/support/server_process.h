#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace wordsky::bench {

/// A server under test in a process of its own, held to the CPUs `cores` as `taskset -c`
/// would hold it, with its output in a log file. Stopped (SIGTERM, then SIGKILL after a few
/// seconds) when it goes.
class ServerProcess {
  public:
    ServerProcess(ServerProcess&& other) noexcept;
    ServerProcess& operator=(ServerProcess&&) = delete;
    ~ServerProcess();

    /// Starts `argv` with `environment` added and waits until `port` takes connections. Prints
    /// why and returns nullopt when it does not start or does not listen within 20 s.
    static std::optional<ServerProcess> start(const std::vector<std::string>& argv,
                                              const std::map<std::string, std::string>& environment,
                                              const std::vector<int>& cores, std::uint16_t port,
                                              const std::filesystem::path& log);

    std::uint16_t port() const { return port_; }
    /// CPU time the process has used so far, in seconds (user and system).
    double cpuSeconds() const;
    /// Stops it and waits for it.
    void stop();

  private:
    ServerProcess(pid_t pid, std::uint16_t port) : pid_(pid), port_(port) {}
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

/// Runs the calling process (and what it starts) before ordinary work on the machine (nice -10),
/// so that builds around a benchmark take less of its cores; nothing where that is not allowed.
void raisePriority();

/// A loopback port that was free a moment ago.
std::uint16_t freePort();

/// The cores of the server under test: the first two, as `taskset -c 0,1`.
std::vector<int> serverCores();

/// A folder for one run's files of `name` under the build folder, on the disk that holds it.
std::filesystem::path scratch(const std::string& name);

/// The reference server (build/bin/wordsky-server) with its database in `folder` (on the disk
/// that holds the build folder) and `settings` (settings-file keys) over a few of its own. Its
/// media come from `content`, none when empty (the events do not need them).
std::optional<ServerProcess> startReferenceServer(const std::filesystem::path& folder,
                                                  const nlohmann::json& settings,
                                                  const std::filesystem::path& content = {});

/// The genuine Socket.IO 4 server of bench/peers under Node, answering "checkConnection" as the
/// reference server does. Its packages are installed with npm into the build folder at the first
/// run; when Node or npm is missing or the install fails it prints one line saying so and
/// returns nullopt (the peer is then reported as missing).
std::optional<ServerProcess> startNodePeer(const std::filesystem::path& folder);

}  // namespace wordsky::bench
