#pragma once

namespace wordsky {

class World;

/// Registers the login screen: the "LoginAccounts" scene with its controller and the
/// new-player step widget.
void registerAccount(World& world);

}  // namespace wordsky
