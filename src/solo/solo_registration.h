#pragma once

namespace wordsky {

class World;

/// The single-player screen and the components of the episode map and the rounds.
void registerSolo(World& world);

}  // namespace wordsky
