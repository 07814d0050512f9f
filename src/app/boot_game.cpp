/*
 * Wires up and starts the game through bootGame(). It checks the server address, installs the
 * platform services, registers the components, builds the start-up scene in one frame of zero
 * length, and then points the session and the remote configuration at the server. The order
 * matters: the services are looked up only after that frame has built them, and they are
 * configured before the next frame starts them.
 */
#include "app/boot_game.h"

#include <stdexcept>

#include "account/account_registration.h"
#include "core/core_registration.h"
#include "core/languages.h"
#include "core/localization_manager.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "core/words_system.h"
#include "duel/duel_registration.h"
#include "economy/economy_registration.h"
#include "engine/world.h"
#include "menu/menu_registration.h"
#include "net/web_address.h"
#include "platform/admob_manager.h"
#include "platform/firebase_functions.h"
#include "platform/platform_registration.h"
#include "sdk/desktop_remote_config.h"
#include "solo/solo_registration.h"
#include "vision/vision_registration.h"

namespace wordsky {
namespace {

void registerGame(World& world) {
    registerCore(world);
    registerPlatform(world);
    registerAccount(world);
    registerSolo(world);
    registerDuel(world);
    registerMenu(world);
    registerEconomy(world);
    registerVision(world);
}

/// Fails the start, naming what is missing, instead of a null on some later screen.
void requireServices(World& world) {
    // get() throws for an absent service, so the calls are made for that effect alone and their
    // results are dropped.
    const Services& s = world.services();
    s.get<core::SocketIOComponent>();
    s.get<LocalizationManager>();
    s.get<Languages>();
    s.get<WordsSystem>();
    s.get<sdk::PlatformServices>();
    s.get<FirebaseFunctions>();
    s.get<AdMob_Manager>();
}

}  // namespace

void bootGame(World& world, GameBoot boot) {
    // Checked before the world is touched, so a bad address leaves it unchanged.
    const std::string sessionUrl = sessionUrlFor(boot.server);
    if (sessionUrl.empty()) {
        throw std::invalid_argument(
            "the server must be an http:// or https:// address without "
            "a path, not \"" +
            boot.server + "\"");
    }
    sdk::installPlatformServices(
        world, boot.platform ? std::move(*boot.platform)
                             : sdk::desktopPlatformServices(world.device().dataFolder()));
    registerGame(world);
    world.loadScene(scene::Startup);
    world.frame(0.0);
    // A scene that could not be built shows only after the frame, as a current scene name other
    // than the one asked for.
    if (world.currentSceneName() != scene::Startup) {
        throw std::runtime_error("the start-up scene cannot be built: " + world.sceneLoadError());
    }
    requireServices(world);

    // The services are awake but not started: they start with the next frame, here.
    auto& firebase = world.services().get<FirebaseFunctions>();
    if (boot.remoteConfig) {
        firebase.setRemoteConfig(std::move(boot.remoteConfig));
    } else {
        firebase.setRemoteConfigSource(sdk::remoteConfigAddress(boot.server));
    }
    auto& session = world.services().get<core::SocketIOComponent>();
    session.setUrl(sessionUrl);
    // Without a transport in boot, the session keeps the one it has by default.
    if (boot.transport) session.setTransport(std::move(boot.transport));
}

std::string sessionUrlFor(const std::string& serverBase) {
    return net::sessionUrlOf(serverBase, 3);
}

}  // namespace wordsky
