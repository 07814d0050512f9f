// Per-frame cost of the headless engine on a busy scene: 2,000 UI nodes, 100 running
// animators and 3 physics bodies (a round's three flying pictures).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/animator.h"
#include "engine/body2d.h"
#include "engine/collider2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace {

using namespace wordsky;

// Builds the scene in a fixed order with a fixed seed, so each call gives the same tree. The
// config points prefs and data into the caller's folder, which must already exist and outlive the
// returned world.
std::unique_ptr<World> busyWorld(const std::filesystem::path& folder) {
    WorldConfig config;
    config.prefsFile = folder / "prefs.db";
    config.dataFolder = folder;
    config.resourceRoots = {};
    config.seed = 1;
    auto world = std::make_unique<World>(config);
    Node& canvas = world->persistentRoot().addChild("Canvas");
    canvas.addComponent<Canvas>();
    // Counts the UI nodes and starts at 1 because the canvas is one of them. The three pictures
    // added at the end are not counted.
    int made = 1;
    int animators = 0;
    // 20 panels of 10 rows of 9 elements: deep enough to look like real screens.
    for (int p = 0; p < 20 && made < 2000; ++p) {
        // A full panel adds 91 nodes: itself, 10 rows and 80 elements. Twenty of them bring made
        // to 1 + 20 * 91 = 1821, so the checks against 2000 only cut in if these counts are
        // raised.
        Node& panel = canvas.addChild("Panel" + std::to_string(p));
        panel.hasRect = true;
        panel.addComponent<Image>();
        ++made;
        for (int r = 0; r < 10 && made < 2000; ++r) {
            Node& row = panel.addChild("Row" + std::to_string(r));
            row.hasRect = true;
            ++made;
            for (int e = 0; e < 8 && made < 2000; ++e) {
                Node& element = row.addChild("E" + std::to_string(e));
                element.hasRect = true;
                if (e % 2 == 0) {
                    element.addComponent<Text>().setText("label " + std::to_string(made));
                } else {
                    element.addComponent<Image>();
                    element.addComponent<Button>();
                }
                // One element per row qualifies, and there are 200 rows, so the cap of 100 is
                // reached after the first ten panels.
                if (animators < 100 && e == 1) {
                    auto& anim = element.addComponent<Animator>();
                    anim.addState(Animator::presets().at("Pulse"));
                    anim.play("Pulse");
                    ++animators;
                }
                ++made;
            }
        }
    }
    // Tops up from 1821 to exactly 2000, here with 179 texts directly under the canvas.
    while (made < 2000) {
        canvas.addChild("Filler" + std::to_string(made++)).addComponent<Text>();
    }
    // The bodies hang from the persistent root, outside the canvas, at x = -1, 0 and 1.
    for (int i = 0; i < 3; ++i) {
        Node& picture = world->persistentRoot().addChild("Picture" + std::to_string(i));
        picture.position = {static_cast<float>(i) - 1.0f, -6.5f, 0.0f};
        auto& body = picture.addComponent<Body2D>();
        body.setGravityScale(0.2f);
        body.addForce({0.0f, 250.0f});
        picture.addComponent<Collider2D>().setCircle(0.8f);
    }
    return world;
}

// Setup, the first frame and the clean-up stay outside the state loop, so only steady frames are
// timed. The fixed step of 1/60 s keeps simulated time independent of how fast the machine runs.
void BM_EngineFrame(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "wordsky-bench-engine";
    std::filesystem::create_directories(folder);
    auto world = busyWorld(folder);
    world->frame(1.0 / 60.0);  // starts every component
    for (auto _ : state) {
        world->frame(1.0 / 60.0);
    }
    state.SetLabel("2000 nodes, 100 animators, 3 bodies");
    // The world goes before its folder, since its prefs file and data folder lie inside it.
    world.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EngineFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
