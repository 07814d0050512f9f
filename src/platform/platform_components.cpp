/*
 * Binds two platform component classes to their type names in the registry the caller passes.
 */
#include "platform/platform_components.h"

#include "platform/deep_link.h"
#include "platform/firebase_functions.h"

namespace wordsky {

void registerPlatformComponents(ComponentRegistry& registry) {
    registry.add<FirebaseFunctions>("FirebaseFunctions");
    registry.add<DeepLink>("DeepLink");
}

}  // namespace wordsky
