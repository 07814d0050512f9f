#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "account/login_accounts.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "country_server.h"
#include "engine/node.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "harness/fake_server.h"
#include "harness/game_harness.h"
#include "harness/scene_harness.h"
#include "sdk/platform_services.h"

namespace wordsky::test {

/// The real game (start-up scene, splash, login screen) on the in-memory session, with the
/// country lookup on a loopback server and desktop platform services the test configures.
struct LoginFixture : ::testing::Test {
    harness::TempDir data;
    CountryServer country;
    std::optional<sdk::GameServicesUser> account;
    std::optional<nlohmann::json> socialProfile;
    std::string storeLink = "https://store.example.org/wordsky";
    std::shared_ptr<sdk::DesktopGameServicesSignIn> signIn;
    std::shared_ptr<sdk::DesktopSocialLogin> social;
    std::shared_ptr<sdk::RecordingUrlOpener> opener = std::make_shared<sdk::RecordingUrlOpener>();
    std::shared_ptr<sdk::DesktopPushMessaging> push;
    std::unique_ptr<harness::GameHarness> h;
    /// The game host (the web endpoints); the country server unless a test changes it before
    /// boot().
    std::string gameHost;

    /// Starts the game as a returning player who agreed to the privacy text, with `prefs`
    /// written first (as an earlier run would have left them), and runs it to the login screen.
    void boot(const std::function<void(Prefs&)>& prefs = {}) {
        signIn = std::make_shared<sdk::DesktopGameServicesSignIn>(account);
        social = std::make_shared<sdk::DesktopSocialLogin>(socialProfile);
        push = std::make_shared<sdk::DesktopPushMessaging>(data.path() / "push-token");
        harness::GameOptions o;
        o.dataFolder = data.path();
        o.server = gameHost.empty() ? country.base() : gameHost;
        sdk::PlatformServices::Set& set = o.platform.emplace();
        set.gameServices = signIn;
        set.socialLogin = social;
        set.storePage = std::make_shared<sdk::StorePage>(storeLink, opener);
        set.push = push;
        set.intents = std::make_shared<sdk::DesktopAppIntents>();
        o.prefs = [prefs](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            if (prefs) prefs(p);
        };
        h.reset();
        h = std::make_unique<harness::GameHarness>(std::move(o));
        ASSERT_TRUE(h->bootTo(scene::LoginAccounts));
    }

    harness::FakeServer& server() { return h->server(); }
    core::SocketIOComponent& socket() { return h->session(); }
    LoginAccounts& login() { return *dynamic_cast<LoginAccounts*>(h->world().sceneController()); }
    Prefs& prefs() { return h->world().prefs(); }

    /// Runs frames until `done` holds; false after five seconds of game time.
    bool runUntil(const std::function<bool()>& done) { return h->runUntil(done); }
    /// Waits for the `count`-th emit of `name` and returns its payload.
    nlohmann::json waitEmitted(const std::string& name, int count = 1) {
        return h->waitEmitted(name, count);
    }
    /// Pushes a "loginResponse" and runs until it was handled.
    void reply(nlohmann::json data) {
        server().push("loginResponse", data);
        // The handler clears the flag and raises the bar's limit: wait for that.
        runUntil([&] { return login().progressNumber == 1.0f; });
        h->step();
    }
    std::string text(const std::string& name) { return h->textOf(name); }
    int popupsShowing(const std::string& visibleText) {
        return h->showsText(visibleText) ? static_cast<int>(h->popups().size()) : 0;
    }
};

}  // namespace wordsky::test
