// The real programs for end-to-end tests: the reference server on a free loopback port and
// clients driven by the scripts of data/.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "harness/scene_harness.h"

namespace wordsky::end_to_end {

namespace fs = std::filesystem;

/// The text of `file` ("" when it cannot be read).
std::string readFile(const fs::path& file);
std::string replaceAll(std::string text, const std::string& from, const std::string& to);
nlohmann::json readJson(const fs::path& file);
/// The text shown by the node at `path` in a dump ("" when it shows none).
std::string dumpedText(const nlohmann::json& dump, const std::string& path);
/// The dumped node at `path` (null when the dump has none).
nlohmann::json dumpedNode(const nlohmann::json& dump, const std::string& path);
/// Starts `argv` (the program first) with standard output and error going to `log`; the process
/// id, -1 on failure.
pid_t startProgram(const std::vector<std::string>& argv, const fs::path& log);
/// Waits for a started program and returns its exit status (128 + signal when killed).
int waitExit(pid_t pid);
/// True when both the client and the server have been built.
bool programsBuilt();

/// wordsky-server on a free loopback port with its database in `folder` and `extraArgs` on its
/// command line, stopped with SIGTERM by stop() or at the end.
class ReferenceServer {
  public:
    explicit ReferenceServer(const fs::path& folder,
                             const std::vector<std::string>& extraArgs = {});
    ~ReferenceServer() { stop(); }

    /// "http://127.0.0.1:PORT"; empty when the server did not start.
    const std::string& address() const { return address_; }
    std::string log() const { return readFile(log_); }
    /// Stops the server and returns its exit status (-1 when it was not running).
    int stop();

  private:
    fs::path log_;
    pid_t pid_ = -1;
    std::string address_;
};

using Replacements = std::vector<std::pair<std::string, std::string>>;

/// How a client runs: headless unless `display` names an X display; there it opens its
/// 540 x 960 window and plays its sound to the file `dataFolder`/sound.raw (SDL's disk
/// output, which plays in real time like a sound card).
struct ClientRun {
    std::string display;
    std::string language = "en_US.UTF-8";
};

/// Starts the client as `run` says on `script` (a file of data/ with `replacements` made)
/// with its data in `dataFolder`, `extraArguments` on its command line and its log in
/// `dataFolder`/client.log; the process id, -1 on failure.
pid_t startClient(const std::string& server, const fs::path& dataFolder, const std::string& script,
                  const Replacements& replacements,
                  const std::vector<std::string>& extraArguments = {}, const ClientRun& run = {});
/// startClient, then waits for the client's exit status.
int runClient(const std::string& server, const fs::path& dataFolder, const std::string& script,
              const Replacements& replacements, const std::vector<std::string>& extraArguments = {},
              const ClientRun& run = {});

/// A reference server of its own in a temporary folder, with a folder for screenshots and
/// dumps; the test is skipped when the programs have not been built. A fixture that needs
/// other server settings gives them in serverArgs().
struct EndToEnd : ::testing::Test {
    harness::TempDir dir;
    std::unique_ptr<ReferenceServer> reference;
    fs::path shots;

    void SetUp() override;
    virtual std::vector<std::string> serverArgs() { return {}; }
    ReferenceServer& server() { return *reference; }
};

}  // namespace wordsky::end_to_end
