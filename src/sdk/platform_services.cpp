/*
 * Bundles the platform services into one component that registers itself with the world while it
 * lives and polls its services on every update. desktopPlatformServices() builds the desktop set
 * from the settings file, and installPlatformServices() puts such a set on a node under the
 * persistent root.
 */
#include "sdk/platform_services.h"

#include "engine/node.h"
#include "engine/world.h"
#include "sdk/services_settings.h"

namespace wordsky::sdk {

void PlatformServices::awake() {
    world().services().provide(*this);
}

void PlatformServices::onDestroy() {
    world().services().withdraw(*this);
}

// A set may leave services null, so each is tested first. Callbacks of the polled services arrive
// from here, on the frame's update; ads and camera permission also need the world.
void PlatformServices::update() {
    if (services_.gameServices) services_.gameServices->poll();
    if (services_.socialLogin) services_.socialLogin->poll();
    if (services_.push) services_.push->poll();
    if (services_.intents) services_.intents->poll();
    if (services_.ads) services_.ads->poll(world());
    if (services_.cameraPermission) services_.cameraPermission->poll(world());
}

PlatformServices::Set desktopPlatformServices(const std::filesystem::path& dataFolder) {
    const auto settingsFile = dataFolder / "services.json";
    const ServicesSettings settings = loadServicesSettings(settingsFile);
    PlatformServices::Set set;
    set.gameServices = std::make_shared<DesktopGameServicesSignIn>(settings.gameServices);
    set.socialLogin = std::make_shared<DesktopSocialLogin>(settings.socialLogin);
    set.storePage =
        std::make_shared<StorePage>(settings.storeLink, std::make_shared<XdgUrlOpener>());
    set.push = std::make_shared<DesktopPushMessaging>(dataFolder / "push-token");
    set.intents = std::make_shared<DesktopAppIntents>();
    set.ads = std::make_shared<DesktopAdvertising>(settings.ads);
    set.analytics = std::make_shared<DesktopAnalytics>(dataFolder / "analytics.log");
    // Gets the settings file's path as well as the loaded camera settings, unlike the other
    // services.
    set.cameraPermission = std::make_shared<DesktopCameraPermission>(settings.camera, settingsFile);
    set.shareSheet = std::make_shared<DesktopShareSheet>(std::make_shared<XdgUrlOpener>());
    return set;
}

PlatformServices& installPlatformServices(World& world, PlatformServices::Set services) {
    if (Node* old = world.findByName("PlatformServices")) {
        // Renamed before destruction so that a lookup by name cannot return the old node while it
        // still exists.
        old->setName("PlatformServices (replaced)");
        old->destroy();
    }
    Node& node = world.persistentRoot().addChild("PlatformServices");
    return node.addComponent<PlatformServices>(std::move(services));
}

}  // namespace wordsky::sdk
