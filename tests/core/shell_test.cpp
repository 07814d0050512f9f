/*
 * Runs the start-up shell frame by frame against an in-memory server and checks which scene,
 * popups, stored preferences and sent events come out. Each test calls boot first, because the
 * harness that the other helpers reach through does not exist before it. Game time moves only when
 * a test steps or advances frames, while messages to and from the server need real time, so the
 * tests wait for those with runUntil, waitForEmitted or short sleeps. Scene changes go through the
 * hub, which also produces the tracking events that are read back from the server or from the held
 * queue.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/connection_check.h"
#include "core/languages.h"
#include "core/popup.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "core/widgets/multiple_scroll_view.h"
#include "engine/animator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_layout.h"
#include "harness/fake_server.h"
#include "harness/game_harness.h"

namespace wordsky {
namespace {

using harness::FakeServer;
using harness::GameHarness;
using harness::GameOptions;
using harness::TempDir;

// The real start-up scene, splash and popups, with the session on the in-memory server and
// two stand-in screens for the places the shell leads to.
struct ShellTest : ::testing::Test {
    // Declared before the harness so that it is destroyed after it: the harness loads scenes from
    // this directory.
    TempDir dir;
    std::unique_ptr<GameHarness> h;

    void boot(bool returningPlayer, bool serverUp = true) {
        // A screen with one canvas, where popups go when there is no front canvas.
        dir.write("Scenes/MenuStandIn.xml",
                  R"(<scene><node name="Canvas"><Canvas/></node></scene>)");
        dir.write("Scenes/LoginStandIn.xml",
                  R"(<scene><node name="Canvas"><Canvas/></node></scene>)");
        dir.write("Scenes/DuelStandIn.xml",
                  R"(<scene><node name="Canvas"><Canvas/></node></scene>)");
        // The balance test finds these nodes by name and reads the Text that sits beside each
        // widget.
        dir.write("Scenes/Game.xml", R"(<scene><node name="Canvas"><Canvas/>
            <node name="TP"><Text/><GetTeviPuan/></node><node name="Ruby"><Text/><GetRuby/></node>
            <node name="Name"><Text/><writeUsernameText/></node></node></scene>)");
        GameOptions o;
        o.extraRoots = {dir.path()};
        o.prefs = [returningPlayer](Prefs& p) {
            if (returningPlayer) prefSet(p, pref::privacyPolicy, 1);
        };
        o.beforeFirstScreen = [](World& w) {
            // The shell only leads to these screens; what happens there is tested with them.
            w.scenes().replace(scene::LoginAccounts, "Scenes/LoginStandIn", nullptr);
            w.scenes().replace(scene::MainMenu, "Scenes/MenuStandIn", nullptr);
            w.scenes().replace(scene::GameMulti, "Scenes/DuelStandIn", nullptr);
            w.scenes().replace(scene::Game, "Scenes/Game", nullptr);
        };
        h = std::make_unique<GameHarness>(std::move(o));
        // The server belongs to the harness, so it can only be cut off once the harness exists,
        // which is still before the first step of the test.
        if (!serverUp) server().dropConnection();
    }

    FakeServer& server() { return h->server(); }
    core::SocketIOComponent& socket() { return h->session(); }
    Languages& hub() { return h->hub(); }

    // ASSERT_TRUE returns from the enclosing function, so this helper has to return void, and a
    // timeout ends the helper rather than the calling test.
    void waitConnected() {
        ASSERT_TRUE(h->runUntil([&] { return socket().IsConnected(); }));
    }

    // Counts in the draw list, so a popup is counted only while it is really drawn.
    int popupsOnScreen() {
        int n = 0;
        for (Node* node : ui::drawList(h->world())) n += node->name() == "SmallPopup";
        return n;
    }

    // Returns the event text of each playerEvent in the order sent, whatever its key, not just
    // scene switches. A playerEvent without payload is skipped; one with a payload must hold a
    // string under "event".
    std::vector<std::string> trackedScenes() {
        std::vector<std::string> out;
        for (const auto& e : server().emitted()) {
            if (e.name == "playerEvent" && e.data)
                out.push_back((*e.data)["event"].get<std::string>());
        }
        return out;
    }
};

TEST_F(ShellTest, FirstLaunchAsksForConsentThenReachesLoginOverTheSession) {
    boot(false);
    h->step();
    ASSERT_EQ(h->world().currentSceneName(), "Splash");
    waitConnected();
    h->advance(0.1);
    EXPECT_TRUE(h->showsText("PRIVACY")) << "the consent comes before any check";
    // A returning player is past the splash after 3 s, so 5 s without a switch shows that the
    // consent is what holds it back.
    h->advance(5.0);
    EXPECT_EQ(h->world().currentSceneName(), "Splash") << "no check before the consent";
    // These two preferences get their first values at start-up, without waiting for the consent.
    EXPECT_FLOAT_EQ(prefGet(h->world().prefs(), pref::musicVolume), 0.1f);
    EXPECT_EQ(prefGet(h->world().prefs(), pref::nativeLanguageSelected), 1);

    h->tapText("I AGREE");
    EXPECT_EQ(prefGet(h->world().prefs(), pref::privacyPolicy), 1);
    h->advance(0.6);
    EXPECT_EQ(h->world().currentSceneName(), "LoginAccounts");
    EXPECT_EQ(
        hub().heldTrackingEvents(),
        (std::deque<std::string>{"{'key':'3','data':[{'key':'scene','value':'LoginAccounts'}]}"}))
        << "held until the server knows the player";
}

TEST_F(ShellTest, EverySceneSwitchSendsOneTrackingEventAndResetsTheTimeScale) {
    boot(true);
    waitConnected();
    h->advance(3.0);
    ASSERT_EQ(h->world().currentSceneName(), "LoginAccounts");
    // This releases the held event of the LoginAccounts switch. The test waits for it and clears
    // it, otherwise it could arrive late and count as one of the three below.
    hub().trackingLoginAccepted();  // as the login screen does on the server's yes
    ASSERT_TRUE(server().waitForEmitted("playerEvent", 1, std::chrono::seconds(2)));
    server().clearEmitted();
    for (const char* scene : {"MainMenu", "Game", "Splash"}) {
        // Stopped before each switch, so a scale of 1.0 afterwards can only come from the switch
        // itself.
        h->world().clock().setTimeScale(0.0);
        hub().SceneLoad(scene);
        h->step();
        EXPECT_EQ(h->world().currentSceneName(), scene);
        EXPECT_EQ(h->world().clock().timeScale(), 1.0);
    }
    ASSERT_TRUE(server().waitForEmitted("playerEvent", 3, std::chrono::seconds(2)));
    EXPECT_EQ(trackedScenes(),
              (std::vector<std::string>{"{'key':'3','data':[{'key':'scene','value':'MainMenu'}]}",
                                        "{'key':'3','data':[{'key':'scene','value':'Game'}]}",
                                        "{'key':'3','data':[{'key':'scene','value':'Splash'}]}"}));
    EXPECT_EQ(Languages::eventText({"1", {}}), "{'key':'1','data':[]}");
}

TEST_F(ShellTest, TrackingBeforeALoginIsHeldInOrderUpToItsBoundAndSentOnceTheServerKnowsThePlayer) {
    boot(true);
    waitConnected();
    h->advance(3.0);
    ASSERT_EQ(h->world().currentSceneName(), "LoginAccounts");
    const std::size_t bound = Languages::kHeldTrackingEvents;
    for (std::size_t i = 0; i < bound + 5; ++i)
        hub().trackEvent("9", {Languages::CreateEventData("n", std::to_string(i))});
    // Gives the events time to go out if they were not held.
    h->advance(0.2);
    EXPECT_EQ(server().countEmitted("playerEvent"), 0);
    // The loop adds bound + 5 events to the one from the scene switch, bound + 6 in all. The six
    // oldest are dropped, the switch and the values 0 to 4, which leaves 5 at the front.
    ASSERT_EQ(hub().heldTrackingEvents().size(), bound);
    // The screen's own event and the first four went to make room.
    EXPECT_EQ(hub().heldTrackingEvents().front(), "{'key':'9','data':[{'key':'n','value':'5'}]}");

    hub().trackingLoginAccepted();
    ASSERT_TRUE(
        server().waitForEmitted("playerEvent", static_cast<int>(bound), std::chrono::seconds(5)));
    const auto sent = trackedScenes();
    ASSERT_EQ(sent.size(), bound);
    for (std::size_t i = 0; i < bound; ++i) {
        EXPECT_EQ(sent[i],
                  "{'key':'9','data':[{'key':'n','value':'" + std::to_string(i + 5) + "'}]}");
    }
    EXPECT_TRUE(hub().heldTrackingEvents().empty());

    // The server closes: the way back through the splash is tracked, and held, since the
    // new connection is a session the server knows no player on until the next login.
    server().clearEmitted();
    server().closeConnection();
    // The scene name alone would match at once, since the close happens on LoginAccounts; the
    // second connection shows that the session was really renewed.
    ASSERT_TRUE(h->runUntil([&] {
        return server().connectionCount() == 2 && h->world().currentSceneName() == "LoginAccounts";
    }));
    h->advance(0.2);
    EXPECT_EQ(server().countEmitted("playerEvent"), 0);
    EXPECT_EQ(
        hub().heldTrackingEvents(),
        (std::deque<std::string>{"{'key':'3','data':[{'key':'scene','value':'Splash'}]}",
                                 "{'key':'3','data':[{'key':'scene','value':'LoginAccounts'}]}"}));
}

TEST_F(ShellTest, AStoppedClockNeverLeavesTheSplash) {
    boot(true);
    waitConnected();
    h->world().clock().setTimeScale(0.0);
    // The splash checks run on scaled time, so ten seconds of frames at scale 0 bring them no
    // closer.
    h->advance(10.0);
    EXPECT_EQ(h->world().currentSceneName(), "Splash");
    h->world().clock().setTimeScale(1.0);
    h->advance(3.0);
    EXPECT_EQ(h->world().currentSceneName(), "LoginAccounts");
}

TEST_F(ShellTest, AReturningPlayerWithoutServerSeesThePopupAfterThreeChecksAndAgainAfterTryAgain) {
    boot(true, false);
    // The splash animation takes 0.6 s; the checks run 0.5, 1.5 and 2.5 s after it.
    double shownAt = -1;
    // The frame limit ends the loop if no popup comes; shownAt then stays -1 and fails the
    // comparison below.
    for (int frame = 0; frame < 60 * 8 && shownAt < 0; ++frame) {
        h->step();
        if (popupsOnScreen() > 0) shownAt = h->world().clock().time();
    }
    EXPECT_NEAR(shownAt, 0.6 + 2.5, 0.15);
    h->tapText("TRY AGAIN");
    const double retriedAt = h->world().clock().time();
    h->advance(0.5);
    EXPECT_EQ(popupsOnScreen(), 0);
    double again = -1;
    for (int frame = 0; frame < 60 * 4 && again < 0; ++frame) {
        h->step();
        if (popupsOnScreen() > 0) again = h->world().clock().time();
    }
    // The wait after a retry is 2.0 s, the same as the span from the first check to the third at
    // start-up, 0.5 to 2.5 s.
    EXPECT_NEAR(again - retriedAt, 2.0, 0.15);
    EXPECT_EQ(h->world().currentSceneName(), "Splash");
}

TEST_F(ShellTest, TheNotConnectedPopupGoesByItselfOnceTheServerIsBack) {
    boot(true, false);
    ASSERT_TRUE(h->runUntil([&] { return popupsOnScreen() > 0; }, 8));
    // Waiting alone neither leaves the splash nor counts as a retry that succeeds; only the
    // restored connection below does.
    h->advance(5);  // nobody taps
    EXPECT_EQ(h->world().currentSceneName(), "Splash");
    server().restoreConnection();
    ASSERT_TRUE(h->runUntil([&] { return h->world().currentSceneName() == "LoginAccounts"; }, 10))
        << "still on " << h->world().currentSceneName();
}

TEST_F(ShellTest, PopupsGoUnderFrontCanvasElseCanvasAndStackInOrder) {
    boot(true);
    // The splash has to be loaded first, as its FrontCanvas is the parent expected below.
    h->step();
    Node* first = hub().notificationPopup("error", "notConnected", "okay");
    Node* second = hub().notificationPopup("success", "thanksForRate", "okay");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->parent()->name(), "FrontCanvas");
    EXPECT_GT(second->siblingIndex(), first->siblingIndex()) << "the later popup is drawn on top";
    h->advance(0.5);
    EXPECT_EQ(popupsOnScreen(), 2);
    EXPECT_TRUE(h->showsText("Thank you for your rating!"));
    EXPECT_EQ(first->getComponent<Animator>()->currentState(), "OpenPopup");

    h->tapText("OKAY");  // the topmost one
    h->advance(0.5);
    EXPECT_EQ(popupsOnScreen(), 1);
    EXPECT_FALSE(h->showsText("Thank you for your rating!"));

    hub().SceneLoad("MainMenu");
    h->step();
    Node* onCanvas = hub().notificationPopup("error", "notConnected", "okay");
    ASSERT_TRUE(onCanvas);
    EXPECT_EQ(onCanvas->parent()->name(), "Canvas");
    // Only one button text was passed, so the second button and the close button stay hidden.
    EXPECT_EQ(popupElements(*onCanvas).button2->activeSelf(), false);
    EXPECT_EQ(popupElements(*onCanvas).closeButton->activeSelf(), false);
}

TEST_F(ShellTest, BalanceWidgetsShowAStoredBalanceWithinOneFixedStep) {
    boot(true);
    waitConnected();
    hub().SceneLoad("Game");
    h->step();
    server().push("myTPandRuby", nlohmann::json{{"tp", "1250"}, {"ruby", "7"}});
    prefSet(h->world().prefs(), pref::userName, "Nightowl");
    // Sleeping gives the server message real time to arrive, and the tiny frames dispatch it. The
    // ruby preference marks the moment the balance is stored.
    for (int i = 0; i < 200 && prefGet(h->world().prefs(), pref::currentRuby) != 7; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        h->world().frame(0.001);  // frames shorter than a fixed step
    }
    ASSERT_EQ(prefGet(h->world().prefs(), pref::currentRuby), 7);
    // Long enough for a fixed step, in which the widgets copy the preferences into their texts.
    h->world().frame(0.02);
    EXPECT_EQ(h->world().findByName("TP")->getComponent<Text>()->text(), "1250");
    EXPECT_EQ(h->world().findByName("Ruby")->getComponent<Text>()->text(), "7");
    EXPECT_EQ(h->world().findByName("Name")->getComponent<Text>()->text(), "Nightowl");
}

TEST_F(ShellTest, WatchdogPopupAppearsOnceWithinHalfASecondButNeverInADuel) {
    // The server is unreachable: the WebSocket is down without any close to react to.
    boot(true, false);
    // Well before the first splash check at about 1.1 s, so no splash popup is mixed into the
    // count.
    h->advance(0.1);
    hub().SceneLoad("MainMenu");
    h->step();
    const double start = h->world().clock().time();
    double shownAt = -1;
    for (int i = 0; i < 60 && shownAt < 0; ++i) {
        h->step();
        if (popupsOnScreen() == 1) shownAt = h->world().clock().time() - start;
    }
    // Catches the -1 of a popup that never came, which would pass the upper limit below.
    EXPECT_GE(shownAt, 0.0) << h->world().currentSceneName();
    // Half a second plus about one frame at 60 frames a second.
    EXPECT_LE(shownAt, 0.52);
    h->advance(5.0);
    EXPECT_EQ(popupsOnScreen(), 1) << "one popup however long the loss lasts";
    // The probe is not sent while the socket is down.
    EXPECT_EQ(server().countEmitted("checkConnection"), 0);

    hub().SceneLoad("GameMulti");
    h->step();
    h->advance(3.0);
    EXPECT_EQ(popupsOnScreen(), 0);

    hub().SceneLoad("Game");
    h->step();
    h->advance(0.1);
    EXPECT_EQ(popupsOnScreen(), 0) << "still marked as shown until a probe runs while connected";
}

TEST_F(ShellTest, TheServerForgettingThePlayerLeadsToSplashWithinTwoSeconds) {
    boot(true);
    waitConnected();
    // The connection itself stays up; the server only answers each probe that it does not know the
    // player.
    server().onEvent("checkConnection", [](FakeServer& s, const harness::EmittedEvent&) {
        s.push("checkConnectionResponse", nlohmann::json{{"response", "false"}});
    });
    hub().SceneLoad("MainMenu");
    h->step();
    double reachedAt = -1;
    const double start = h->world().clock().time();
    for (int i = 0; i < 60 * 4 && reachedAt < 0; ++i) {
        // Real time for the probe and its answer to travel, since stepping frames alone moves only
        // game time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        h->step();
        if (h->world().currentSceneName() == "Splash")
            reachedAt = h->world().clock().time() - start;
    }
    EXPECT_GT(reachedAt, 0.0);
    EXPECT_LE(reachedAt, 2.3);
    // The popup is for a lost connection, and here the socket is still connected.
    EXPECT_EQ(popupsOnScreen(), 0);
}

}  // namespace
}  // namespace wordsky
