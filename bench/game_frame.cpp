// Per-frame cost of the single-player game as it runs: the real boot on the harness's fake
// server, the first episode opened, and per iteration one frame of logic (the round engine,
// physics and animation) and one 540 x 960 headless drawing, with a round of three growing,
// spinning pictures always in flight. Between rounds (an answer, the wait) the clock is
// stopped, so every timed frame is a frame of a round in flight. Reports the median and the
// 99th percentile of single frames besides the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/node.h"
#include "engine/prefs.h"
#include "engine/render/headless_renderer.h"
#include "engine/world.h"
#include "harness/game_harness.h"
#include "solo/game.h"

namespace {

using namespace wordsky;
using Clock = std::chrono::steady_clock;

std::unique_ptr<harness::GameHarness> gameOnScreen() {
    harness::GameOptions o;
    o.prefs = [](Prefs& p) {
        prefSet(p, pref::privacyPolicy, 1);
        prefSet(p, pref::userName, "Kestrel42");
        prefSet(p, pref::selectedEpisodeID, 0);
    };
    auto h = std::make_unique<harness::GameHarness>(std::move(o));
    if (!h->switchTo(scene::Game)) return nullptr;
    return h;
}

Game& game(harness::GameHarness& h) {
    return *dynamic_cast<Game*>(h.world().sceneController());
}

/// Runs (untimed) until a round is in flight; a round near its miss is answered first, so
/// that the episode never ends and the hearts never run out.
void keepRoundInFlight(harness::GameHarness& h, HeadlessRenderer& renderer) {
    Game& g = game(h);
    if (g.roundInFlight() && g.picture(1).position.y > -5.0f) return;
    if (g.roundInFlight()) g.ImgClicked(g.truePlace);
    // Learned words would end the episode: each round starts from a fresh count.
    std::fill(g.wordTrue.begin(), g.wordTrue.end(), 0);
    g.kelimeler = g.orjKelimeler;
    while (!g.roundInFlight()) h.step();
    renderer.render(h.world());
}

void BM_GameRoundInFlightFrame(benchmark::State& state) {
    auto h = gameOnScreen();
    if (!h) {
        state.SkipWithError("the game did not open");
        return;
    }
    HeadlessRenderer renderer;
    renderer.render(h->world());
    std::vector<double> frames;
    frames.reserve(1 << 16);
    for (auto _ : state) {
        state.PauseTiming();
        keepRoundInFlight(*h, renderer);
        state.ResumeTiming();
        const auto start = Clock::now();
        h->step();
        renderer.render(h->world());
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(frames.begin(), frames.end());
    auto at = [&](double share) {
        return frames.empty() ? 0.0 : frames[static_cast<std::size_t>(share * (frames.size() - 1))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = frames.empty() ? 0.0 : frames.back();
}
BENCHMARK(BM_GameRoundInFlightFrame)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
