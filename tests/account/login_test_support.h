#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "account/login_accounts.h"
#include "app/game_setup.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/socket_io_component.h"
#include "country_server.h"
#include "engine/node.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "harness/fake_server.h"
#include "harness/scene_harness.h"
#include "platform/firebase_functions.h"
#include "sdk/platform_services.h"
#include "sdk/scripted_remote_config.h"

namespace wordsky::test {

/// The real game (start-up scene, splash, login screen) on the in-memory session, with the
/// country lookup on a loopback server and desktop platform services the test configures.
struct LoginFixture : ::testing::Test {
    harness::TempDir data;
    std::unique_ptr<harness::FakeServer> session;
    CountryServer country;
    std::optional<sdk::GameServicesUser> account;
    std::optional<nlohmann::json> socialProfile;
    std::string storeLink = "https://store.example.org/wordsky";
    std::shared_ptr<sdk::DesktopGameServicesSignIn> signIn;
    std::shared_ptr<sdk::DesktopSocialLogin> social;
    std::shared_ptr<sdk::RecordingUrlOpener> opener = std::make_shared<sdk::RecordingUrlOpener>();
    std::shared_ptr<sdk::DesktopPushMessaging> push;
    std::unique_ptr<harness::SceneHarness> h;
    /// Where the session (and so the web host) points; the country server unless a test
    /// changes it before boot().
    std::string sessionUrl;

    /// Starts the game as a returning player who agreed to the privacy text, with `prefs`
    /// written first (as an earlier run would have left them), and runs it to the login screen.
    void boot(const std::function<void(Prefs&)>& prefs = {}) {
        if (sessionUrl.empty())
            sessionUrl = "ws://127.0.0.1:" + std::to_string(country.port()) +
                         "/socket.io/?EIO=3&transport=websocket";
        signIn = std::make_shared<sdk::DesktopGameServicesSignIn>(account);
        social = std::make_shared<sdk::DesktopSocialLogin>(socialProfile);
        push = std::make_shared<sdk::DesktopPushMessaging>(data.path() / "push-token");
        harness::HarnessOptions o;
        o.dataFolder = data.path();
        o.setup = [this](World& w) {
            sdk::PlatformServices::Set set;
            set.gameServices = signIn;
            set.socialLogin = social;
            set.storePage = std::make_shared<sdk::StorePage>(storeLink, opener);
            set.push = push;
            set.intents = std::make_shared<sdk::DesktopAppIntents>();
            sdk::installPlatformServices(w, set);
            registerGame(w);
        };
        h.reset();
        session = std::make_unique<harness::FakeServer>();
        h = std::make_unique<harness::SceneHarness>(o);
        Prefs& p = h->world().prefs();
        prefSet(p, pref::privacyPolicy, 1);
        if (prefs) prefs(p);
        h->loadScene("Startup");
        Node& services = h->world().persistentRoot().addChild("FirebaseFunctions");
        auto& firebase = services.addComponent<FirebaseFunctions>();
        firebase.setRemoteConfig(std::make_unique<sdk::ScriptedRemoteConfig>());
        socket().setUrl(sessionUrl);
        socket().setTransport(server().takeClientTransport());
        socket().SocketIOStart();
        for (int i = 0; i < 400 && !socket().IsConnected(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            h->step();
        }
        ASSERT_TRUE(socket().IsConnected());
        for (int i = 0; i < 60 * 5 && h->world().currentSceneName() != "LoginAccounts"; ++i)
            h->step();
        ASSERT_EQ(h->world().currentSceneName(), "LoginAccounts");
    }

    /// The in-memory server of the current run.
    harness::FakeServer& server() { return *session; }
    core::SocketIOComponent& socket() {
        return *h->world().findByName("SocketIO")->getComponent<core::SocketIOComponent>();
    }
    LoginAccounts& login() { return *dynamic_cast<LoginAccounts*>(h->world().sceneController()); }
    Prefs& prefs() { return h->world().prefs(); }

    /// Runs frames (with a little real time for the loopback and the session threads) until
    /// `done` holds; false after about two seconds.
    bool runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 400; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            h->step();
        }
        return done();
    }
    /// Waits for the `count`-th emit of `name` and returns its payload.
    nlohmann::json waitEmitted(const std::string& name, int count = 1) {
        const bool arrived = runUntil([&] { return server().countEmitted(name) >= count; });
        EXPECT_TRUE(arrived) << name << " was not emitted " << count << " time(s)";
        auto e = server().lastEmitted(name);
        return e && e->data ? *e->data : nlohmann::json();
    }
    /// Pushes a "loginResponse" and runs until it was handled.
    void reply(nlohmann::json data) {
        server().push("loginResponse", data);
        // The handler clears the flag and raises the bar's limit: wait for that.
        runUntil([&] { return login().progressNumber == 1.0f; });
        h->step();
    }
    std::string text(const std::string& name) {
        Node* n = h->world().findByName(name);
        auto* t = n ? n->getComponent<Text>() : nullptr;
        return t ? t->text() : "";
    }
    int popupsShowing(const std::string& visibleText) {
        int n = 0;
        for (Node* node : ui::drawList(h->world())) n += node->name() == "SmallPopup";
        return h->showsText(visibleText) ? n : 0;
    }
};

}  // namespace wordsky::test
