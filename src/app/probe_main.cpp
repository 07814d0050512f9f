// wordsky-probe: opens the game's server session with the client's own session code and
// prints what happens, one JSON object per line on standard output:
//   {"session":"open"}                      a session notification (open, connect, disconnect,
//   close, error)
//   {"event":"myTPandRuby","data":{...}}    an event the server pushed ("data" null without
//   payload)
//   {"sent":"getTPandRuby","data":{...}}    an --emit that went out
// Logs go to standard error. Exit status 0 when the connection opened, 1 when it did not,
// 2 for a bad command line.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/socket_io_component.h"
#include "engine/world.h"
#include "net/json_limits.h"

namespace {

using wordsky::core::EventSource;
using wordsky::core::SocketIOComponent;

struct Emit {
    std::string name;
    std::optional<nlohmann::json> data;
};

/// A scratch folder for the probe's preference store, so that probing never touches a
/// player's data. Removed on exit.
class ScratchData {
  public:
    ScratchData() {
        std::random_device seed;
        path_ =
            std::filesystem::temp_directory_path() / ("wordsky-probe-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchData() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

/// Writes one line; the kind of line comes first so that the output reads well.
void printLine(const nlohmann::ordered_json& line) {
    std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

/// Reads the --emit pairs; nullopt (after a message) when one payload is not a JSON object.
std::optional<std::vector<Emit>> readEmits(const std::vector<std::string>& values) {
    std::vector<Emit> emits;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
        std::string why;
        auto data = wordsky::net::parseJsonBounded(values[i + 1], &why);
        if (!data || !(data->is_object() || data->is_null())) {
            std::cerr << "wordsky-probe: the payload of --emit " << values[i]
                      << " must be a JSON object or null" << (why.empty() ? "" : " (" + why + ")")
                      << "\n";
            return std::nullopt;
        }
        emits.push_back(
            {values[i], data->is_null() ? std::nullopt : std::optional<nlohmann::json>(*data)});
    }
    return emits;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Opens a game server session and prints every event as one JSON line"};
    std::string url;
    std::vector<std::string> emitValues;
    double seconds = 5.0;
    app.add_option(
           "url", url,
           "WebSocket address, e.g. ws://127.0.0.1:5099/socket.io/?EIO=4&transport=websocket")
        ->required();
    app.add_option("--emit", emitValues,
                   "NAME JSON: an event to send once connected, JSON an object or null for none "
                   "(repeatable)")
        ->expected(2)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--seconds", seconds, "how long to stay connected, in seconds")
        ->check(CLI::NonNegativeNumber);
    CLI11_PARSE(app, argc, argv);

    const auto emits = readEmits(emitValues);
    if (!emits) return 2;
    spdlog::set_default_logger(spdlog::stderr_color_mt("probe"));

    const ScratchData scratch;
    wordsky::WorldConfig config;
    config.prefsFile = scratch.path() / "prefs.db";
    config.dataFolder = scratch.path();
    config.resourceRoots = {scratch.path()};
    wordsky::World world(config);
    auto& socket = world.persistentRoot().addChild("SocketIO").addComponent<SocketIOComponent>();
    socket.settings().getServerIPOnRemoteConfig = false;
    socket.settings().pingInterval = 5000;
    socket.settings().pingTimeout = 10;
    socket.setUrl(url);

    bool opened = false;
    socket.setDispatchMonitor([&](const wordsky::net::SocketIOEvent& e, EventSource source) {
        if (source == EventSource::Session) {
            if (e.name == "open") opened = true;
            printLine({{"session", e.name}});
            return;
        }
        printLine({{"event", e.name}, {"data", e.data ? *e.data : nlohmann::json(nullptr)}});
    });

    socket.SocketIOStart();
    if (!socket.socketIsReady()) {
        printLine(
            {{"session", "not started"}, {"reason", "the address is not a ws:// or wss:// URL"}});
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    bool sent = false;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = Clock::now();
        world.frame(std::chrono::duration<double>(now - last).count());
        last = now;
        if (sent || !socket.IsConnected()) continue;
        sent = true;
        for (const auto& emit : *emits) {
            if (emit.data) {
                socket.Emit(emit.name, *emit.data);
            } else {
                socket.Emit(emit.name);
            }
            printLine(
                {{"sent", emit.name}, {"data", emit.data ? *emit.data : nlohmann::json(nullptr)}});
        }
    }
    world.quit();
    world.frame(0.0);
    return opened ? EXIT_SUCCESS : EXIT_FAILURE;
}
