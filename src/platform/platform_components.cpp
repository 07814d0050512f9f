#include "platform/platform_components.h"

#include "platform/firebase_functions.h"

namespace wordsky {

void registerPlatformComponents(ComponentRegistry& registry) {
    registry.add<FirebaseFunctions>("FirebaseFunctions");
}

}  // namespace wordsky
