#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/automation/script_runner.h"
#include "engine/world.h"

namespace wordsky::harness {

/// A temporary folder removed when the object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    /// Writes `text` to `relative` inside the folder (creating folders) and returns the path.
    std::filesystem::path write(const std::string& relative, const std::string& text) const;

  private:
    std::filesystem::path path_;
};

/// The bytes of a WAV file holding no samples: a sound resource that exists, for tests that
/// check which sound a screen plays without the generated media.
std::string silentWav();

struct HarnessOptions {
    std::uint64_t seed = 1;
    /// Extra resource roots searched before the real ones (test templates and fixtures).
    std::vector<std::filesystem::path> extraRoots;
    bool realResources = true;
    std::string deviceLanguage = "en_US.UTF-8";
    /// Folder for prefs and device data; a fresh temporary folder when empty.
    std::filesystem::path dataFolder;
    /// Runs after the world exists and before any frame (register components, scenes).
    std::function<void(World&)> setup;
};

/// A headless world with a virtual clock for scene tests: frames of a fixed length,
/// seeded randomness, prefs in a temporary folder, and player actions.
class SceneHarness : public ScriptHost {
  public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit SceneHarness(HarnessOptions options = {});
    ~SceneHarness() override;

    World& world() override { return *world_; }
    /// Runs frames of `kFrame` until `seconds` of real time have passed.
    void advance(double seconds) override;
    void step() override { world_->frame(kFrame); }
    bool screenshot(const std::filesystem::path& file) override;

    PlayerActions& actions() { return actions_; }
    /// Tap helpers that fail the current test with the reason when the action fails.
    void tap(const std::string& path);
    void tapText(const std::string& text);
    void press(const std::string& operation);
    void tapWorld(float x, float y);
    void type(const std::string& path, const std::string& text);
    void drag(Vec2 from, Vec2 to, int steps = 8) { actions_.drag(from, to, steps); }
    bool showsText(const std::string& text) { return actions_.showsText(text); }
    /// Loads `scene` and runs the frame that switches to it.
    void loadScene(const std::string& scene);
    /// Runs an automation script against this world.
    ScriptRunner::Result runScript(const std::string& script);
    nlohmann::json dump();
    const std::filesystem::path& dataFolder() const { return dataFolder_; }

  private:
    std::unique_ptr<TempDir> temp_;
    std::filesystem::path dataFolder_;
    std::unique_ptr<World> world_;
    PlayerActions actions_;
};

}  // namespace wordsky::harness
