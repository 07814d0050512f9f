#pragma once

namespace wordsky {

class World;

/// Registers the camera mode's scene ("Vision").
void registerVision(World& world);

}  // namespace wordsky
