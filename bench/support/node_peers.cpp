/*
 * Provides the Node packages a benchmark peer needs, installing them into the build folder on
 * demand. nodePeerModules looks for the tools, returns early when the dependencies are already
 * there, and otherwise runs npm and checks again; a missing tool or a failed install gives
 * nullopt.
 */
#include "support/node_peers.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace wordsky::bench {

namespace {

/// Every dependency of the package file is in `modules`.
bool installed(const std::filesystem::path& packageFile, const std::filesystem::path& modules) {
    std::ifstream in(packageFile);
    // An unreadable or malformed file parses to a discarded value, which is not an object, so it
    // counts as not installed instead of throwing.
    const auto package = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!package.is_object() || !package.contains("dependencies")) return false;
    for (const auto& [name, version] : package["dependencies"].items()) {
        if (!std::filesystem::exists(modules / name / "package.json")) return false;
    }
    return true;
}

}  // namespace

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the word, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::optional<std::filesystem::path> nodePeerModules() {
    const std::filesystem::path peers = WORDSKY_BINARY_DIR "/bench-peers";
    const std::filesystem::path packageFile = WORDSKY_SOURCE_DIR "/bench/peers/package.json";
    const auto modules = peers / "node_modules";
    if (std::system("command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1") != 0) {
        std::printf("peer: node or npm is not installed; the Node peer is missing\n");
        return std::nullopt;
    }
    if (installed(packageFile, modules)) return modules;
    std::filesystem::create_directories(peers);
    // npm runs inside the build folder, so node_modules lands there and not in the source tree.
    std::filesystem::copy_file(packageFile, peers / "package.json",
                               std::filesystem::copy_options::overwrite_existing);
    std::printf("peer: installing the packages of %s with npm into %s\n", packageFile.c_str(),
                peers.c_str());
    // Flushed so the notice shows before an install that may take up to 180 seconds.
    std::fflush(stdout);
    const std::string install = "cd " + shellQuoted(peers.string()) +
                                " && timeout 180 npm install --no-audit --no-fund "
                                "--loglevel=error > npm-install.log 2>&1";
    if (std::system(install.c_str()) != 0 || !installed(packageFile, modules)) {
        std::printf(
            "peer: npm could not install the peer packages (see %s/npm-install.log); the "
            "Node peer is missing\n",
            peers.c_str());
        return std::nullopt;
    }
    return modules;
}

}  // namespace wordsky::bench
