#pragma once

namespace wordsky {

class ComponentRegistry;
class SceneRegistry;
class World;

/// Registers the components of the application shell: services, popups, widgets, splash.
void registerShellComponents(ComponentRegistry& registry);
/// Registers the scenes of the application core: the start-up scene ("Startup"), "Splash",
/// and "LoginAccounts" until the login screen registers its own.
void registerCoreScenes(SceneRegistry& registry);
/// Everything of the application core a world needs: the session client, the shell's
/// components and the core scenes.
void registerCore(World& world);

}  // namespace wordsky
