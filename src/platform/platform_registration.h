#pragma once

namespace wordsky {

class World;

/// Registers the component types of the platform integrations ("FirebaseFunctions",
/// "DeepLink") in `world`.
void registerPlatform(World& world);

}  // namespace wordsky
