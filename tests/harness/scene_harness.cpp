/*
 * Runs the real game world without a window for scene tests. The options become a WorldConfig
 * whose prefs, data and cache share one folder, the World is built from that, and the setup hook
 * runs before the first frame. Tests then move time in fixed frames and act through PlayerActions,
 * which answers with an error string, empty on success; the wrappers here turn any other answer
 * into a test failure.
 */
#include "harness/scene_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>

#include "engine/automation/scene_dump.h"

namespace wordsky::harness {

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("wordsky-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& text) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is returned. Binary mode keeps newlines as given.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::string silentWav() {
    // Lowest byte first, as WAV requires: le(22050, 4) gives 22 56 00 00 in hex.
    auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    const std::uint32_t rate = 22050;
    // The size 36 counts what follows it: 4 for WAVE, 24 for the format chunk and 8 for the empty
    // data header.
    return "RIFF" + le(36, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
           le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(0, 4);
}

namespace {

WorldConfig configFor(const HarnessOptions& options, const std::filesystem::path& data) {
    WorldConfig config;
    config.prefsFile = data / "prefs.db";
    config.dataFolder = data;
    // Temporary files stay with the test's own folder, never in the user's cache.
    config.cacheFolder = data / "cache";
    config.resourceRoots = options.extraRoots;
    if (options.realResources) {
        for (const auto& root : Resources::defaultRoots()) config.resourceRoots.push_back(root);
    }
    config.deviceLanguage = options.deviceLanguage;
    config.seed = options.seed;
    return config;
}

}  // namespace

// The initializers follow the declaration order of the members: dataFolder_ reads temp_, and
// world_ reads dataFolder_. A folder named by the caller gets no TempDir, so it outlives the
// harness.
SceneHarness::SceneHarness(HarnessOptions options)
    : temp_(options.dataFolder.empty() ? std::make_unique<TempDir>() : nullptr),
      dataFolder_(options.dataFolder.empty() ? temp_->path() : options.dataFolder),
      world_(std::make_unique<World>(configFor(options, dataFolder_))),
      actions_(*this) {
    if (options.setup) options.setup(*world_);
}

SceneHarness::~SceneHarness() {
    // The world must go while its data folder and actions_ still exist.
    world_.reset();
}

void SceneHarness::advance(double seconds) {
    // Whole frames only; a remainder under half a frame is dropped.
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) world_->frame(kFrame);
}

bool SceneHarness::screenshot(const std::filesystem::path& file) {
    Renderer* renderer = world_->renderer();
    return renderer && renderer->screenshot(*world_, file);
}

void SceneHarness::tap(const std::string& path) {
    const auto error = actions_.tap(path);
    // A fatal assertion leaves only this helper; the calling test goes on to its next line.
    ASSERT_EQ(error, "") << "tap " << path;
}

void SceneHarness::tapText(const std::string& text) {
    const auto error = actions_.tapText(text);
    ASSERT_EQ(error, "") << "tap-text " << text;
}

void SceneHarness::press(const std::string& operation) {
    const auto error = actions_.press(operation);
    ASSERT_EQ(error, "") << "press " << operation;
}

void SceneHarness::tapWorld(float x, float y) {
    const auto error = actions_.tapWorld({x, y});
    ASSERT_EQ(error, "") << "tapWorld " << x << " " << y;
}

void SceneHarness::type(const std::string& path, const std::string& text) {
    const auto error = actions_.type(path, text);
    ASSERT_EQ(error, "") << "type " << path;
}

void SceneHarness::loadScene(const std::string& scene) {
    world_->loadScene(scene);
    step();
}

ScriptRunner::Result SceneHarness::runScript(const std::string& script) {
    ScriptRunner runner(*this);
    return runner.run(script);
}

nlohmann::json SceneHarness::dump() {
    return dumpWorld(*world_);
}

}  // namespace wordsky::harness
