/*
 * Boots the game on an in-process fake server and steps it frame by frame for a test. The options
 * become a setup callback that fills the preferences, hands the game its services and the client
 * end of the fake link, and boots it. Nearly all waiting goes through runUntil, which alternates a
 * short real sleep for the session's threads with one virtual frame. The other helpers build on
 * that to reach scenes, exchange events with the server and look up nodes.
 */
#include "harness/game_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/boot_game.h"
#include "core/languages.h"
#include "core/socket_io_component.h"
#include "engine/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "sdk/scripted_remote_config.h"

namespace wordsky::harness {
namespace {

// Empties `game`: the plain settings are copied out first, then the rest moves into a shared
// pointer. That keeps the callback copyable although GameOptions owns a unique_ptr. The callback
// refers to `server`, which must outlive it.
HarnessOptions sceneOptions(GameOptions& game, FakeServer& server) {
    HarnessOptions o;
    o.seed = game.seed;
    o.deviceLanguage = game.deviceLanguage;
    o.dataFolder = game.dataFolder;
    o.extraRoots = game.extraRoots;
    auto shared = std::make_shared<GameOptions>(std::move(game));
    o.setup = [shared, &server](World& world) {
        // Preferences are written before the boot so that the game already finds them when it
        // starts.
        if (shared->prefs) shared->prefs(world.prefs());
        GameBoot boot;
        boot.server = shared->server;
        boot.platform = std::move(shared->platform);
        boot.remoteConfig = shared->remoteConfig ? std::move(shared->remoteConfig)
                                                 : std::make_unique<sdk::ScriptedRemoteConfig>();
        boot.transport = server.takeClientTransport();
        bootGame(world, std::move(boot));
        if (shared->beforeFirstScreen) shared->beforeFirstScreen(world);
    };
    return o;
}

/// Lets the session's threads (and a loopback peer) move between two virtual frames.
void yieldToThreads() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

// The server holder is the first base class, so fakeServer is already constructed when
// sceneOptions takes a reference to it.
GameHarness::GameHarness(GameOptions options) : SceneHarness(sceneOptions(options, fakeServer)) {}

GameHarness::~GameHarness() = default;

core::SocketIOComponent& GameHarness::session() {
    return world().services().get<core::SocketIOComponent>();
}

Languages& GameHarness::hub() {
    return world().services().get<Languages>();
}

bool GameHarness::runUntil(const std::function<bool()>& done, double timeout) {
    // Rounds to the nearest whole frame, as a plain cast could lose one to floating-point error.
    // With frames of 0.05 s, 0.2 s would be 4 frames.
    const int frames = static_cast<int>(timeout / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        yieldToThreads();
        step();
    }
    // Checked once more because the last frame may have made it true; a timeout of 0 therefore
    // still tests the condition once.
    return done();
}

bool GameHarness::connectSession(double timeout) {
    return runUntil([&] { return session().IsConnected() && !session().sid().empty(); }, timeout);
}

bool GameHarness::bootTo(const std::string& scene, double timeout) {
    const bool arrived = runUntil([&] { return world().currentSceneName() == scene; }, timeout);
    EXPECT_TRUE(arrived) << "the game did not reach " << scene << "; it shows \""
                         << world().currentSceneName() << "\"; last load error: \""
                         << world().sceneLoadError() << "\"";
    return arrived;
}

bool GameHarness::switchTo(const std::string& scene, double timeout) {
    if (!runUntil([&] { return session().IsConnected(); }, timeout)) {
        ADD_FAILURE() << "the session did not connect";
        return false;
    }
    hub().SceneLoad(scene);
    // One frame carries out the requested switch; the scene must be current right after it, with
    // no further waiting.
    step();
    if (world().currentSceneName() != scene) {
        ADD_FAILURE() << "the game did not open " << scene << ": " << world().sceneLoadError();
        return false;
    }
    step();  // the screen's start
    return true;
}

void GameHarness::settle(double seconds) {
    // A condition that never holds makes runUntil play the full time.
    runUntil([] { return false; }, seconds);
    if (!session().IsConnected()) return;
    // Counted before the emit, so the wait is for this very marker. It is sent last, and its
    // arrival shows that what was sent before it has arrived too. Without a connection there is
    // nothing to wait for.
    const int next = server().markersReceived() + 1;
    session().Emit(FakeServer::kDeliveredMarker);
    EXPECT_TRUE(server().waitForMarkers(next, std::chrono::seconds(10)))
        << "what the client sent did not reach the server";
}

nlohmann::json GameHarness::waitEmitted(const std::string& name, int count, double timeout) {
    const bool arrived = runUntil([&] { return server().countEmitted(name) >= count; }, timeout);
    EXPECT_TRUE(arrived) << name << " was not emitted " << count << " time(s)";
    auto e = server().lastEmitted(name);
    // An event that came without data also gives null, but without a test failure.
    return e && e->data ? *e->data : nlohmann::json();
}

void GameHarness::push(const std::string& name, const std::optional<nlohmann::json>& data) {
    bool seen = false;
    // The handler writes to a local variable, so it must be removed before returning. The EXPECT
    // checks do not leave the function, so Off is reached even when the event never comes.
    const auto id = session().On(name, [&seen](const net::SocketIOEvent&) { seen = true; });
    EXPECT_TRUE(server().push(name, data)) << name << ": the client is not connected";
    EXPECT_TRUE(runUntil([&] { return seen; })) << name << " was not dispatched";
    session().Off(name, id);
}

std::vector<Node*> GameHarness::popups() {
    std::vector<Node*> out;
    for (Node* node : ui::drawList(world())) {
        if (node->name() == "SmallPopup") out.push_back(node);
    }
    return out;
}

namespace {
// Depth first, a node before its children, so the first match in that order wins. It does not look
// at whether a node is active, which is how anyNode finds hidden ones.
Node* findNamed(Node& node, const std::string& name) {
    if (node.name() == name) return &node;
    for (const auto& child : node.children()) {
        if (Node* found = findNamed(*child, name)) return found;
    }
    return nullptr;
}
}  // namespace

Node* GameHarness::anyNode(const std::string& name) {
    // The scene is searched first, so its node wins over a persistent one of the same name.
    if (Node* n = findNamed(world().sceneRoot(), name)) return n;
    return findNamed(world().persistentRoot(), name);
}

std::string GameHarness::textOf(const std::string& name) {
    Node* n = world().findByName(name);
    auto* t = n ? n->getComponent<Text>() : nullptr;
    // A missing node, a node without a Text and an empty text all give "", so a test cannot tell
    // them apart by this result.
    return t ? t->text() : "";
}

}  // namespace wordsky::harness
