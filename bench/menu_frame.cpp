// Per-frame cost of the main menu as the game runs it: the real boot on the harness's fake
// server, one frame of logic (World::update) and one 540 x 960 headless drawing per
// iteration. Two cases: resting on the home page, and a page swipe in progress (the pager
// moving every frame, so the moved pages are composited again).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "engine/prefs.h"
#include "engine/render/headless_renderer.h"
#include "engine/ui/scroll_view.h"
#include "engine/world.h"
#include "harness/game_harness.h"

namespace {

using namespace wordsky;

std::unique_ptr<harness::GameHarness> menuOnScreen() {
    harness::GameOptions o;
    o.prefs = [](Prefs& p) {
        prefSet(p, pref::privacyPolicy, 1);
        prefSet(p, pref::userName, "Kestrel42");
    };
    auto h = std::make_unique<harness::GameHarness>(std::move(o));
    if (!h->switchTo(scene::MainMenu)) return nullptr;
    h->advance(1.0);  // let the start-up answers and the first animations settle
    return h;
}

void BM_MainMenuHomeFrame(benchmark::State& state) {
    auto h = menuOnScreen();
    if (!h) {
        state.SkipWithError("the main menu did not open");
        return;
    }
    HeadlessRenderer renderer;
    renderer.render(h->world());
    for (auto _ : state) {
        h->step();
        renderer.render(h->world());
    }
}
BENCHMARK(BM_MainMenuHomeFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_MainMenuPageSwipeFrame(benchmark::State& state) {
    auto h = menuOnScreen();
    if (!h) {
        state.SkipWithError("the main menu did not open");
        return;
    }
    auto* pager = h->world().findByName("PageSwipeContainer")->getComponent<Pager>();
    HeadlessRenderer renderer;
    renderer.render(h->world());
    int page = 2;
    int frames = 0;
    for (auto _ : state) {
        // A new target every 20 frames keeps the pages moving for the whole run.
        if (frames++ % 20 == 0) {
            page = page == 2 ? 3 : 2;
            pager->select(page);
        }
        h->step();
        renderer.render(h->world());
    }
}
BENCHMARK(BM_MainMenuPageSwipeFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
