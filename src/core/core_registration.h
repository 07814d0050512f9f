#pragma once

namespace wordsky {

class World;

/// Registers the application core in `world`: the component types of the services, popups,
/// widgets and splash screen, and the scenes "Startup" and "Splash".
void registerCore(World& world);

}  // namespace wordsky
