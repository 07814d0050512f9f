#pragma once

namespace wordsky {

class World;

/// Registers the duel screen "GameMulti" and its components.
void registerDuel(World& world);

}  // namespace wordsky
