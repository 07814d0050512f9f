#pragma once

namespace wordsky {

class World;

/// Registers the platform integrations in `world`: their component types, the persistent
/// "DeepLink" service, and the desktop platform services (configured from the data folder)
/// unless services were installed already.
void registerPlatform(World& world);

}  // namespace wordsky
