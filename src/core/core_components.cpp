/*
 * Binds the socket component type to its text name in the given registry.
 */
#include "core/core_components.h"

#include "core/socket_io_component.h"

namespace wordsky::core {

void registerCoreComponents(ComponentRegistry& registry) {
    registry.add<SocketIOComponent>("SocketIOComponent");
}

}  // namespace wordsky::core
