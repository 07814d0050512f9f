#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/languages.h"
#include "core/localization_manager.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/world.h"
#include "harness/fake_server.h"
#include "harness/scene_harness.h"

namespace wordsky::core::test {

/// A headless world with the scenes "Splash", "MainMenu", "Game" and "GameMulti" (empty
/// templates), the persistent object "SocketIO" holding the session client, and the hub the
/// session's scene switch tracks through.
class SessionWorld {
  public:
    static constexpr double kFrame = harness::SceneHarness::kFrame;

    SessionWorld() {
        for (const char* scene : {scene::Splash, scene::MainMenu, scene::Game, scene::GameMulti}) {
            folder_.write(std::string("Scenes/") + scene + ".xml", "<scene></scene>");
        }
        harness::HarnessOptions options;
        options.extraRoots = {folder_.path()};
        options.dataFolder = folder_.path();
        options.setup = [this](World& world) {
            for (const char* scene :
                 {scene::Splash, scene::MainMenu, scene::Game, scene::GameMulti}) {
                world.scenes().add(scene, std::string("Scenes/") + scene, {});
            }
            socket_ =
                &world.persistentRoot().addChild("SocketIO").addComponent<SocketIOComponent>();
            Node& hub = world.persistentRoot().addChild("Language");
            hub.addComponent<LocalizationManager>();
            hub.addComponent<Languages>();
        };
        harness_ = std::make_unique<harness::SceneHarness>(options);
    }

    World& world() { return harness_->world(); }
    SocketIOComponent& socket() { return *socket_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    /// Loads `scene` and runs the frame that switches to it.
    void loadScene(const std::string& scene) { harness_->loadScene(scene); }
    void frame(double seconds = kFrame) { world().frame(seconds); }

    /// Runs frames until `done` holds or `timeout` of real time passed. The worker threads
    /// run in real time, so the loop yields between frames.
    bool frameUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    /// Frees the world (and the session with its threads) before the server goes.
    void destroy() { harness_.reset(); }

  private:
    harness::TempDir folder_;
    std::unique_ptr<harness::SceneHarness> harness_;
    SocketIOComponent* socket_ = nullptr;
};

/// A session world wired to a fake server on the in-memory link. The server outlives the
/// world.
class FakeSession {
  public:
    FakeSession() {
        session_ = std::make_unique<SessionWorld>();
        socket().setTransport(server_.takeClientTransport());
        // A slow heartbeat keeps the fake server's frame log readable.
        socket().settings().pingInterval = 5000;
        socket().settings().pingTimeout = 10;
        socket().setUrl("ws://127.0.0.1:4567/socket.io/?EIO=4&transport=websocket");
    }
    ~FakeSession() { session_.reset(); }

    harness::FakeServer& server() { return server_; }
    SessionWorld& session() { return *session_; }
    World& world() { return session_->world(); }
    SocketIOComponent& socket() { return session_->socket(); }
    void frame(double seconds = SessionWorld::kFrame) { session_->frame(seconds); }
    bool frameUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return session_->frameUntil(done, timeout);
    }

    /// Starts the session and runs frames until the client sees the socket open.
    bool startConnected() {
        socket().SocketIOStart();
        return frameUntil([&] { return socket().IsConnected(); });
    }

    /// Runs frames until everything the server sent before this call has been dispatched. The
    /// in-memory link may deliver on a worker thread (the heartbeat's, say), so a frame right
    /// after a push is not enough.
    bool sync() {
        bool seen = false;
        const HandlerId id =
            socket().On("syncMarker", [&](const net::SocketIOEvent&) { seen = true; });
        server_.push("syncMarker");
        const bool ok = frameUntil([&] { return seen; });
        socket().Off("syncMarker", id);
        return ok;
    }

  private:
    harness::FakeServer server_;
    std::unique_ptr<SessionWorld> session_;
};

}  // namespace wordsky::core::test
