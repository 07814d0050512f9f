// A script of bench/peers under Node, on the genuine Socket.IO packages that
// support/node_peers.h installs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/node_peers.h"

namespace wordsky::bench {

/// Runs the peer script bench/peers/`script` with `arguments` (already quoted) and reads the one
/// JSON line it prints; nullopt after a line saying why when it fails.
inline std::optional<nlohmann::json> runJavascriptPeer(const std::string& script,
                                                       const std::string& arguments) {
    const auto modules = nodePeerModules();
    if (!modules) return std::nullopt;
    const std::string command =
        "node " + shellQuoted(std::string(WORDSKY_SOURCE_DIR) + "/bench/peers/" + script) + " " +
        shellQuoted(*modules) + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::printf("bench: peer missing: node could not be started\n");
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, got);
    }
    const int status = pclose(pipe);
    auto result = nlohmann::json::parse(output, nullptr, false);
    if (status != 0 || !result.is_object()) {
        std::printf("bench: peer missing: %s failed: %s\n", script.c_str(), output.c_str());
        return std::nullopt;
    }
    return result;
}

}  // namespace wordsky::bench
