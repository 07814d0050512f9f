#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace wordsky::bench {

/// The node_modules folder of the benchmark peers, the packages of bench/peers/package.json.
/// They are installed with npm into the build folder at the first run that needs them, never
/// into the game's dependencies. nullopt, after one line saying why, when Node or npm is missing
/// or npm cannot install them (no registry, say).
std::optional<std::filesystem::path> nodePeerModules();

/// `text` quoted for the shell, as one word.
std::string shellQuoted(const std::string& text);

}  // namespace wordsky::bench
