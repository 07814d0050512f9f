#pragma once

#include <string>

namespace wordsky {

class World;

/// Registers every component and scene of the game in `world`.
void registerGame(World& world);

/// The WebSocket address of the game server at an HTTP base address such as
/// "http://127.0.0.1:5099" (https becomes wss). Returns "" for anything else.
std::string sessionUrlFor(const std::string& serverBase);

}  // namespace wordsky
