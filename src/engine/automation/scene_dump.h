#pragma once

#include <nlohmann/json.hpp>

namespace wordsky {

class World;

/// The world as JSON, for scripts and bug reports: the scene name, every node (path,
/// active, and when present its text, sprite, colour, animator state, fill amount, slider
/// value, toggle state, input text) and every stored preference.
nlohmann::json dumpWorld(World& world);

}  // namespace wordsky
