/*
 * Collects the game's registration calls in one place and turns an HTTP base address into the
 * matching WebSocket session address.
 */
#include "app/game_setup.h"

#include "account/account_registration.h"
#include "core/shell.h"
#include "engine/world.h"
#include "platform/platform_registration.h"

namespace wordsky {

void registerGame(World& world) {
    registerCore(world);
    registerPlatform(world);
    registerAccount(world);
}

std::string sessionUrlFor(const std::string& serverBase) {
    std::string base = serverBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string scheme;
    if (base.rfind("http://", 0) == 0) {
        scheme = "ws://";
        base.erase(0, 7);
    } else if (base.rfind("https://", 0) == 0) {
        scheme = "wss://";
        base.erase(0, 8);
    } else {
        return "";
    }
    if (base.empty() || base.find_first_of("/?#") != std::string::npos) return "";
    return scheme + base + "/socket.io/?EIO=3&transport=websocket";
}

}  // namespace wordsky
