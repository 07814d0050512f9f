#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs.h"
#include "harness/fake_server.h"
#include "harness/scene_harness.h"
#include "sdk/platform_services.h"
#include "sdk/remote_config.h"

namespace wordsky {
class Languages;
class Node;
namespace core {
class SocketIOComponent;
}
}  // namespace wordsky

namespace wordsky::harness {

/// How a game harness starts the game.
struct GameOptions {
    std::uint64_t seed = 1;
    std::string deviceLanguage = "en_US.UTF-8";
    /// Folder for prefs and device data; a fresh temporary folder when empty.
    std::filesystem::path dataFolder;
    /// Resource roots searched before the real ones (test templates that stand in for
    /// screens).
    std::vector<std::filesystem::path> extraRoots;
    /// The game host's web address (country lookup, photo upload). The session itself runs on
    /// the harness's fake server whatever the address.
    std::string server = "http://127.0.0.1:9";
    /// The platform's SDKs; the desktop stand-ins from the data folder when empty.
    std::optional<sdk::PlatformServices::Set> platform;
    /// Remote configuration; a scripted one whose fetches fail when null.
    std::unique_ptr<sdk::RemoteConfig> remoteConfig;
    /// Writes preferences before the game starts, as an earlier run would have left them.
    std::function<void(Prefs&)> prefs;
    /// Runs after every scene is registered and before the first screen loads (a test swaps
    /// a screen for a stand-in here with `scenes().replace`).
    std::function<void(World&)> beforeFirstScreen;
};

namespace detail {
/// Constructed before the harness's world and destroyed after it, so that the session's
/// threads never outlive the server end they deliver to.
struct FakeServerHolder {
    FakeServer fakeServer;
};
}  // namespace detail

/// The real game, booted headless exactly as the client boots it, on a fake server over the
/// in-memory link and a virtual clock. It runs frames of `kFrame` seconds; the session's
/// worker threads run in real time, so the waiting helpers yield a little between frames.
class GameHarness : private detail::FakeServerHolder, public SceneHarness {
  public:
    explicit GameHarness(GameOptions options = {});
    ~GameHarness() override;

    FakeServer& server() { return fakeServer; }
    core::SocketIOComponent& session();
    Languages& hub();
    Prefs& prefs() { return world().prefs(); }

    /// Runs frames until `done` holds or `timeout` seconds of game time passed; false then.
    bool runUntil(const std::function<bool()>& done, double timeout = 5.0);
    /// Runs until the session is connected and holds the session id of the server's open
    /// packet, as a login answer finds it. The socket opens a moment before that packet is
    /// read, so a test that stands in for the login screen waits for both.
    bool connectSession(double timeout = 5.0);
    /// Runs until the scene `scene` is on screen (the session connected on the way); fails
    /// the test, naming the scene on screen and the last load error, when it does not come.
    bool bootTo(const std::string& scene, double timeout = 10.0);
    /// Waits for the session, then opens `scene` through the game's own scene switch (as a
    /// screen behind the login would be reached) and runs until it has started.
    bool switchTo(const std::string& scene, double timeout = 10.0);
    /// Runs `seconds` of game time, then waits (in real time) until everything the client sent
    /// meanwhile has reached the server: a frame the client's sending thread holds back on a
    /// loaded machine would otherwise look like a request never sent.
    void settle(double seconds = 0.2);
    /// Waits for the `count`-th emit of `name` and returns its payload (null when it did not
    /// come, with a test failure).
    nlohmann::json waitEmitted(const std::string& name, int count = 1, double timeout = 5.0);
    /// Pushes `name` from the server and runs until the session dispatched it.
    void push(const std::string& name, const std::optional<nlohmann::json>& data = std::nullopt);
    /// The popups on screen, topmost last.
    std::vector<Node*> popups();
    /// The first node named `name` in the scene or the persistent objects, hidden ones
    /// included (World's lookups see active nodes only); null when there is none.
    Node* anyNode(const std::string& name);
    /// The text of the `Text` on the node named `name` ("" when there is none).
    std::string textOf(const std::string& name);
};

}  // namespace wordsky::harness
