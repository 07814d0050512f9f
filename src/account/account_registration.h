#pragma once

namespace wordsky {

class World;

/// Registers the login screen: the "LoginAccounts" scene with its controller, the
/// new-player step widget, and, until the main menu registers its own, a placeholder
/// "MainMenu" scene that reports the arrival.
void registerAccount(World& world);

}  // namespace wordsky
