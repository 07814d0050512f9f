/*
 * Turns the link of the intent that opened or reopened the application into a scene switch.
 * start() registers for later intents and reads the current one; both ways lead through
 * getDeepLink() to processDeepLink(). While a scene switch is pending or a scene from before the
 * login is up, the link is parked in waiting_, and update() feeds it back once loginIsOver() turns
 * true. last_deeplink_time stops a second switch for the same time stamp.
 */
#include "platform/deep_link.h"

#include "core/scene_names.h"
#include "core/scene_switch.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/world.h"
#include "sdk/platform_services.h"

namespace wordsky {
namespace {

std::string trim(const std::string& s) {
    const char* space = " \t\r\n\f\v";
    const auto b = s.find_first_not_of(space);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

// Keeps empty parts: "a//b" gives "a", "" and "b", and an empty text gives one empty part, so the
// result is never empty.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

/// Screens that come before the login is done; the start-up scene is no screen at all.
bool isBeforeLogin(const std::string& scene) {
    return scene.empty() || scene == scene::Startup || scene == scene::Splash ||
           scene == scene::LoginAccounts;
}

}  // namespace

void DeepLink::start() {
    sdk::AppIntents* intents = service<sdk::PlatformServices>().intents();
    if (!intents) return;
    intents->setOnNewIntent(guarded([this] { getDeepLink(); }));
    getDeepLink();
}

void DeepLink::update() {
    if (!waiting_ || !loginIsOver()) return;
    // A copy, because reset() destroys the held string. Clearing comes first so that update() does
    // not process the same link again on the next frame.
    const std::string link = *waiting_;
    waiting_.reset();
    processDeepLink(link);
}

bool DeepLink::loginIsOver() const {
    return !world().sceneSwitchPending() && !isBeforeLogin(world().currentSceneName());
}

void DeepLink::getDeepLink() {
    sdk::AppIntents* intents = service<sdk::PlatformServices>().intents();
    if (!intents) return;
    const std::string link = trim(intents->currentIntentData());
    if (!link.empty()) processDeepLink(link);
}

void DeepLink::processDeepLink(const std::string& link) {
    if (!loginIsOver()) {
        // Only one link is held: a newer one that arrives during the wait replaces it.
        waiting_ = link;
        return;
    }
    url = link;
    const auto at = link.find("://");
    // "://" becomes one "/", so MainMenu/abc/42 behind the scheme splits into "wordsky",
    // "MainMenu", "abc" and "42".
    const std::string flat =
        at == std::string::npos ? link : link.substr(0, at) + "/" + link.substr(at + 3);
    data = split(flat, '/');
    if (data.size() < 4 || data[0] != kScheme) {
        log().warn("deep link: ignored a malformed link");
        return;
    }
    path = data[1];
    getData = data[2];
    date = data[3];
    // The start-up scene is registered too, but loading it again would double every service.
    if (path.empty() || path == scene::Startup || !world().scenes().find(path)) {
        log().warn("deep link: \"{}\" is no screen of the application", path);
        return;
    }
    if (date == last_deeplink_time) return;
    // The stamp is recorded only past the checks above, so a refused link does not use it up.
    last_deeplink_time = date;
    log().info("deep link: opening {}", path);
    // A link is not a move of the player's own: it is not tracked, and the clock stays.
    switchScene(world(), path, {SceneSwitch::Tracking::Skip, SceneSwitch::TimeScale::Keep});
}

}  // namespace wordsky
