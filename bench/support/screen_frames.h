#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/headless_renderer.h"
#include "harness/game_harness.h"

namespace wordsky::bench {

/// Frame-time goals of every screen, in milliseconds.
constexpr double kMedianFrameGoalMs = 1.0;
constexpr double kP99FrameGoalMs = 3.0;

/// The real game booted on the harness's fake server with a returning player's preferences
/// (consent given, a nickname), plus `prefs` of the bench; null when it did not boot.
std::unique_ptr<harness::GameHarness> bootGame(
    const std::function<void(Prefs&)>& prefs = {},
    std::function<void(harness::GameOptions&)> options = {});

/// Keeps a screen in the state measured (a round in flight, a page moving), with the clock
/// stopped; it may run and draw frames of its own with the renderer it is given.
using Untimed = std::function<void(harness::GameHarness&, HeadlessRenderer&)>;

/// Times frames of a booted screen, one per iteration of `state`: one frame of logic
/// (World::frame) and one 540 x 960 headless drawing, `untimed` run before each, in CPU time
/// of the main thread (the frame's cost on one core). The single frames of every run are kept
/// under `screen` for `runScreenBenchmarks`.
void timeFrames(benchmark::State& state, harness::GameHarness& h, const std::string& screen,
                const Untimed& untimed = {});

/// Registers the benchmark of `screen`: `open` boots the game to the screen (null when it
/// cannot, which fails the benchmark), then its frames are timed.
void addScreen(const std::string& screen,
               std::function<std::unique_ptr<harness::GameHarness>()> open, Untimed untimed = {});

/// Runs the benchmarks (Google benchmark's flags apply), then prints for every screen its
/// median and 99th-percentile frame as `bench-result` lines. `whyNot` explains a goal a
/// screen misses, by screen name.
int runScreenBenchmarks(int argc, char** argv,
                        const std::vector<std::pair<std::string, std::string>>& whyNot = {});

}  // namespace wordsky::bench
