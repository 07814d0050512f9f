/*
 * Starts the game through the harness, feeds it push messages and links by hand, and checks what
 * it stores, sends to the server and loads. The fixtures keep a shared pointer to the same push
 * and intent objects the game was given, so a test can deliver something while the world runs.
 * After a delivery the tests step the world before they look at the result. One fixture runs a
 * full start up to the connected session; the other starts from the main menu with simple scenes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/node.h"
#include "engine/world.h"
#include "harness/game_harness.h"
#include "platform/deep_link.h"
#include "platform/firebase_functions.h"
#include "sdk/platform_services.h"

namespace wordsky {
namespace {

// The real game with the session on the in-memory server, FirebaseFunctions on a scripted
// remote configuration, and desktop push messaging and intents the test feeds.
struct Platform : ::testing::Test {
    // Declared before the harness, so it is destroyed after it: the game keeps its data in this
    // folder until the harness is gone.
    harness::TempDir data;
    std::shared_ptr<sdk::DesktopPushMessaging> push;
    std::shared_ptr<sdk::DesktopAppIntents> intents = std::make_shared<sdk::DesktopAppIntents>();
    std::unique_ptr<harness::GameHarness> h;
    FirebaseFunctions* firebase = nullptr;

    // Must run before the other helpers, because h and firebase are null until then. A fatal
    // assertion in here returns from boot alone, not from the test that called it.
    void boot(const std::function<void(Prefs&)>& prefs = {}) {
        push = std::make_shared<sdk::DesktopPushMessaging>(data.path() / "push-token");
        harness::GameOptions o;
        o.dataFolder = data.path();
        // emplace builds the set inside the options and returns a reference to it, so it has to be
        // filled before the options are moved into the harness.
        sdk::PlatformServices::Set& set = o.platform.emplace();
        set.push = push;
        set.intents = intents;
        o.prefs = prefs;
        h = std::make_unique<harness::GameHarness>(std::move(o));
        // Borrowed from the world's services, so the pointer is valid only while the harness
        // lives.
        firebase = &h->world().services().get<FirebaseFunctions>();
        ASSERT_TRUE(h->runUntil([&] { return h->session().IsConnected(); }));
    }
    harness::FakeServer& server() { return h->server(); }
    std::string pending() {
        return prefGet(h->world().prefs(), pref::gameInviteAcceptWithNotificationDavetID);
    }
};

TEST_F(Platform, AStartClearsAnInvitationLeftByAnEarlierRun) {
    // Writes the preference as an earlier run would have left it; after the start and one step it
    // must read back empty.
    boot([](Prefs& p) { prefSet(p, pref::gameInviteAcceptWithNotificationDavetID, "77"); });
    h->step();
    EXPECT_EQ(pending(), "");
    EXPECT_TRUE(firebase->pushSubscribed());
}

TEST_F(Platform, OnlyAnOpenedInvitationBecomesThePendingInvitation) {
    struct Case {
        const char* what;
        sdk::PushMessage message;
        const char* expected;
    };
    // The flag at the end of each message says whether it was opened. The first two rows each miss
    // one condition, opened or game_invite, and must leave the preference empty although both
    // carry a game_id.
    const std::vector<Case> cases{
        {"received in front, not opened",
         {{{"notification_type", "game_invite"}, {"game_id", "123"}}, false},
         ""},
        {"opened, another kind",
         {{{"notification_type", "friend_request"}, {"game_id", "123"}}, true},
         ""},
        {"opened invitation",
         {{{"notification_type", "game_invite"}, {"game_id", "123"}}, true},
         "123"},
    };
    boot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one booted game, so the value is cleared each time; otherwise an earlier
        // result could pass for the current one.
        prefSet(h->world().prefs(), pref::gameInviteAcceptWithNotificationDavetID, "");
        push->deliver(c.message);
        h->step();
        EXPECT_EQ(pending(), c.expected);
    }
}

TEST_F(Platform, TheTokenIsKeptAndSentAfterLogin) {
    boot();
    firebase->saveTokenToServer();
    ASSERT_TRUE(server().waitForEmitted("myFCMToken", 1, std::chrono::seconds(2)));
    h->step();
    const std::string token = prefGet(h->world().prefs(), pref::fcmToken);
    ASSERT_EQ(token.size(), 64u);
    // A second send must reuse the stored token. The server's count includes the first message,
    // hence the wait for 2.
    firebase->saveTokenToServer();
    ASSERT_TRUE(server().waitForEmitted("myFCMToken", 2, std::chrono::seconds(2)));
    EXPECT_EQ((*server().lastEmitted("myFCMToken")->data)["fcmToken"], token);
    // A new object on the same file acts like a later run: it has to read the token back instead
    // of making another.
    EXPECT_EQ(sdk::DesktopPushMessaging(data.path() / "push-token").token(), token)
        << "made once, then kept";
}

// Deep links, on a world past the login; the screens a link leads to are stand-ins, since
// only where the game goes is tested here.
struct Links : ::testing::Test {
    std::shared_ptr<sdk::DesktopAppIntents> intents = std::make_shared<sdk::DesktopAppIntents>();
    harness::TempDir dir;
    std::unique_ptr<harness::GameHarness> h;

    void SetUp() override {
        dir.write("Scenes/StandIn.xml", R"(<scene><node name="Canvas"><Canvas/></node></scene>)");
        harness::GameOptions o;
        o.extraRoots = {dir.path()};
        sdk::PlatformServices::Set& set = o.platform.emplace();
        set.intents = intents;
        // Both scenes a test may end in are swapped for a bare canvas before the first screen is
        // shown.
        o.beforeFirstScreen = [](World& w) {
            w.scenes().replace(scene::MainMenu, "Scenes/StandIn", nullptr);
            w.scenes().replace(scene::Vision, "Scenes/StandIn", nullptr);
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        h->loadScene(scene::MainMenu);
    }
    DeepLink& link() { return *h->world().findByName("DeepLink")->getComponent<DeepLink>(); }
    /// Hands `url` to the running client and counts the scene loads it causes.
    int loadsFrom(const std::string& url) {
        // Returning to the main menu first gives the result its meaning: a Vision scene left by an
        // earlier call would otherwise count as a load.
        h->world().loadScene("MainMenu");
        h->step();
        intents->deliver(url);
        // Two steps, so that a scene change asked for during the first can be carried out before
        // the name is read.
        h->step();
        h->step();
        return h->world().currentSceneName() == "Vision" ? 1 : 0;
    }
};

// A link reads as scene, data, time stamp: Vision, abc, 42. The repeat with 42 is ignored, and the
// third link counts again because its stamp is 43. The blanks and the line break around it must be
// trimmed, or the stored stamp would not equal "43".
TEST_F(Links, ALinkLoadsItsSceneOncePerTimeStamp) {
    EXPECT_EQ(loadsFrom("wordsky://Vision/abc/42"), 1);
    EXPECT_EQ(link().getData, "abc");
    EXPECT_EQ(loadsFrom("wordsky://Vision/abc/42"), 0) << "handled already in this run";
    EXPECT_EQ(loadsFrom("  wordsky://Vision/xyz/43\n"), 1);
    EXPECT_EQ(link().last_deeplink_time, "43");
}

TEST_F(Links, MalformedLinksAndUnknownScenesChangeNothing) {
    for (const char* url :
         {"wordsky://Vision/abc", "wordsky://NoSuchScene/abc/1", "wordsky://Startup/abc/2",
          "other://Vision/abc/3", "wordsky:Vision/abc/4", ""}) {
        EXPECT_EQ(loadsFrom(url), 0) << url;
    }
    // "-1" is the value before a link has been handled, so none of the rejected links recorded its
    // stamp, though four of them carry one.
    EXPECT_EQ(link().last_deeplink_time, "-1");
}

TEST_F(Links, ALinkBeforeTheLoginWaitsUntilItIsOver) {
    h->world().scenes().replace(scene::LoginAccounts, "Scenes/StandIn", nullptr);
    h->world().loadScene("LoginAccounts");
    h->step();
    intents->deliver("wordsky://Vision/abc/9");
    // Half a second passes with the login scene showing; the link must neither be followed nor
    // dropped, but stay in waitingLink.
    h->advance(0.5);
    EXPECT_EQ(h->world().currentSceneName(), "LoginAccounts");
    EXPECT_TRUE(link().waitingLink().has_value());
    // Leaving the login is enough to release the link: it is not delivered a second time.
    h->world().loadScene("MainMenu");
    h->step();
    h->step();
    EXPECT_EQ(h->world().currentSceneName(), "Vision");
}

}  // namespace
}  // namespace wordsky
