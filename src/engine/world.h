#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio_output.h"
#include "engine/clock.h"
#include "engine/component_registry.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/resources.h"
#include "engine/scene_registry.h"
#include "engine/services.h"
#include "engine/template_loader.h"
#include "engine/timer_queue.h"
#include "engine/video_camera.h"

namespace wordsky {

class PhysicsWorld;
class UiEvents;

/// Where a world keeps its files and how it draws its randomness.
struct WorldConfig {
    std::filesystem::path prefsFile = Prefs::defaultFile();
    std::filesystem::path dataFolder = Prefs::defaultFile().parent_path();
    std::vector<std::filesystem::path> resourceRoots = Resources::defaultRoots();
    std::string deviceLanguage;         ///< empty: from the locale
    std::filesystem::path cacheFolder;  ///< empty: the user's cache folder
    std::optional<std::uint64_t> seed;
};

/// The running game: the persistent objects (services marked `DontDestroy`), the current
/// scene, and the services every component reaches (clock, timers, random, prefs,
/// resources, input, device, physics, audio). One frame runs, in order: input and UI
/// events, timers, starts and updates, fixed steps with physics, late updates (animation),
/// destruction, the scene switch, rendering.
class World {
  public:
    explicit World(WorldConfig config = {});
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    /// Runs one frame that lasted `realSeconds` of real time.
    void frame(double realSeconds);

    // Scenes.
    SceneRegistry& scenes() { return scenes_; }
    /// Switches to `name` at the end of the current frame; the last request of a frame wins.
    void loadScene(const std::string& name);
    const std::string& currentSceneName() const { return sceneName_; }
    bool sceneSwitchPending() const { return pendingScene_.has_value(); }
    /// Why the last scene switch failed (an unregistered name, a broken template, a required
    /// element missing); "" after a switch that worked.
    const std::string& sceneLoadError() const { return sceneLoadError_; }
    Node& sceneRoot() { return *sceneRoot_; }
    Node& persistentRoot() { return *persistentRoot_; }
    /// The controller of the current scene, or null.
    Controller* sceneController() const;
    /// Keeps `node`'s top-level object alive across scene loads.
    void markPersistent(Node& node);

    // Lookup across persistent and scene objects (active ones only).
    Node* findByName(const std::string& name) const;
    Node* findByTag(const std::string& tag) const;
    std::vector<Node*> findAllByTag(const std::string& tag) const;
    /// Resolves a path such as "Canvas/Popup/Buttons/Button1" from the scene root, then the
    /// persistent root; `*` matches one segment and `**` any number. Active nodes only.
    Node* findPath(const std::string& path) const;
    std::vector<Node*> findAllPaths(const std::string& path) const;

    // Templates.
    ComponentRegistry& components() { return components_; }
    TemplateLoader& templates() { return templates_; }
    /// A new copy of prefab "Prefabs/<name>" under `parent`, bound to the scene
    /// controller's operations; null (and one log line) when the prefab cannot be built.
    Node* instantiate(const std::string& prefab, Node& parent);

    // Services.
    /// The game's long-lived services by type (the session, the hub ...); see `Services`.
    Services& services() { return services_; }
    Clock& clock() { return clock_; }
    TimerQueue& timers() { return timers_; }
    Random& random() { return random_; }
    Prefs& prefs() { return *prefs_; }
    Resources& resources() { return resources_; }
    Input& input() { return input_; }
    Device& device() { return device_; }
    PhysicsWorld& physics() { return *physics_; }
    UiEvents& uiEvents() { return *uiEvents_; }
    AudioOutput& audio() { return *audio_; }
    void setAudioOutput(std::unique_ptr<AudioOutput> output) { audio_ = std::move(output); }
    Renderer* renderer() const { return renderer_; }
    /// The device's cameras; none until a camera source is set.
    CameraDevices& cameras() { return *cameras_; }
    void setCameras(std::unique_ptr<CameraDevices> cameras) {
        cameras_ = cameras ? std::move(cameras) : std::make_unique<NoCameras>();
    }
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }

    // Application notifications, sent to every component.
    void setApplicationPaused(bool paused);
    void setApplicationFocused(bool focused);
    /// Sends the quit notification once and asks the device to quit.
    void quit();
    bool applicationPaused() const { return paused_; }

    // Called by nodes and components.
    void wake(Node& subtreeRoot);
    void queueDestroy(Node& node);

  private:
    template <typename Fn>
    void forEachComponent(Fn&& fn, bool activeOnly);
    void collectComponents(Node& node, std::vector<Component*>& out, bool activeOnly);
    void collectAll(Node& node, std::vector<Component*>& out);
    void flushDestroyed();
    void destroyNow(Node& node);
    void switchScene();
    /// Runs one hook of `c`; an exception is logged and goes no further.
    template <typename Fn>
    void callSafely(Component& c, const char* hook, Fn&& fn);

    Services services_;
    Clock clock_;
    TimerQueue timers_;
    Random random_;
    std::unique_ptr<Prefs> prefs_;
    Resources resources_;
    Input input_;
    Device device_;
    ComponentRegistry components_;
    SceneRegistry scenes_;
    TemplateLoader templates_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<UiEvents> uiEvents_;
    std::unique_ptr<AudioOutput> audio_;
    Renderer* renderer_ = nullptr;
    std::unique_ptr<CameraDevices> cameras_ = std::make_unique<NoCameras>();

    std::unique_ptr<Node> persistentRoot_;
    std::unique_ptr<Node> sceneRoot_;
    std::string sceneName_;
    std::optional<std::string> pendingScene_;
    std::string sceneLoadError_;
    std::vector<Node*> destroyQueue_;
    std::size_t lastComponentCount_ = 0;  ///< sizes the next snapshot
    bool paused_ = false;
    bool quitSent_ = false;
};

template <typename T>
T& Component::service() const {
    return world().services().get<T>();
}

}  // namespace wordsky
