/*
 * Adds three platform component types to the world's own registry, each under the name of its
 * class.
 */
#include "platform/platform_registration.h"

#include "engine/world.h"
#include "platform/admob_manager.h"
#include "platform/deep_link.h"
#include "platform/firebase_functions.h"

namespace wordsky {

void registerPlatform(World& world) {
    world.components().add<FirebaseFunctions>("FirebaseFunctions");
    world.components().add<DeepLink>("DeepLink");
    world.components().add<AdMob_Manager>("AdMob_Manager");
}

}  // namespace wordsky
