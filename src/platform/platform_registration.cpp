#include "platform/platform_registration.h"

#include "engine/node.h"
#include "engine/world.h"
#include "platform/deep_link.h"
#include "platform/platform_components.h"
#include "sdk/platform_services.h"

namespace wordsky {

void registerPlatform(World& world) {
    registerPlatformComponents(world.components());
    if (!sdk::findPlatformServices(world)) {
        sdk::installPlatformServices(world,
                                     sdk::desktopPlatformServices(world.device().dataFolder()));
    }
    if (!world.findByName("DeepLink"))
        world.persistentRoot().addChild("DeepLink").addComponent<DeepLink>();
}

}  // namespace wordsky
