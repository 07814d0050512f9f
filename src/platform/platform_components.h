#pragma once

#include "engine/component_registry.h"

namespace wordsky {

/// Registers the component types of the platform integrations ("FirebaseFunctions", ...).
void registerPlatformComponents(ComponentRegistry& registry);

}  // namespace wordsky
