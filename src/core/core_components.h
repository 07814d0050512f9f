#pragma once

#include "engine/component_registry.h"

namespace wordsky::core {

/// Registers the component types of the application core under the names the service and
/// scene templates use ("SocketIOComponent", ...).
void registerCoreComponents(ComponentRegistry& registry);

}  // namespace wordsky::core
