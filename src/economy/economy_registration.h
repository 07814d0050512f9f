#pragma once

namespace wordsky {

class World;

/// Registers the economy's components: the gift-card popup.
void registerEconomy(World& world);

}  // namespace wordsky
