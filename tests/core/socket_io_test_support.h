#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "core/socket_io_component.h"
#include "engine/world.h"
#include "harness/fake_server.h"

namespace wordsky::core::test {

/// A folder under the system temp folder, removed with the object.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("wordsky-session-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& relative, const std::string& text) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file;
    }

  private:
    std::filesystem::path path_;
};

/// A headless world with the scenes "Splash", "MainMenu", "Game" and "GameMulti" (empty
/// templates) and the persistent object "SocketIO" holding the session client.
class SessionWorld {
  public:
    static constexpr double kFrame = 1.0 / 60.0;

    SessionWorld() {
        for (const char* scene : {"Splash", "MainMenu", "Game", "GameMulti"}) {
            folder_.write(std::string("Scenes/") + scene + ".xml", "<scene></scene>");
        }
        WorldConfig config;
        config.prefsFile = folder_.path() / "prefs.db";
        config.dataFolder = folder_.path();
        config.resourceRoots = {folder_.path()};
        config.seed = 1;
        world_ = std::make_unique<World>(config);
        for (const char* scene : {"Splash", "MainMenu", "Game", "GameMulti"}) {
            world_->scenes().add(scene, std::string("Scenes/") + scene, {});
        }
        Node& service = world_->persistentRoot().addChild("SocketIO");
        socket_ = &service.addComponent<SocketIOComponent>();
    }

    World& world() { return *world_; }
    SocketIOComponent& socket() { return *socket_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    /// Loads `scene` and runs the frame that switches to it.
    void loadScene(const std::string& scene) {
        world_->loadScene(scene);
        frame();
    }
    void frame(double seconds = kFrame) { world_->frame(seconds); }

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
    void destroy() { world_.reset(); }

  private:
    ScratchFolder folder_;
    std::unique_ptr<World> world_;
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
