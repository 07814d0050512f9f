/*
 * Boots the game headless, times single frames of a screen and reports their median and 99th
 * percentile against the goals. addScreen registers a benchmark and records the screen's name;
 * running it opens the screen and hands it to timeFrames, which appends to a store shared by the
 * whole program. runScreenBenchmarks reads that store once the benchmarks are done, so screens
 * must be added before it is called.
 */
#include "support/screen_frames.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "core/pref_keys.h"
#include "engine/prefs.h"
#include "support/bench_result.h"

namespace wordsky::bench {

namespace {

/// The main thread's CPU time in milliseconds: a frame's cost on one core, without the time
/// the thread waited for a core on a busy machine.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// Every timed frame by screen, in milliseconds, in the order the screens were registered.
struct Screens {
    std::vector<std::string> order;
    std::vector<std::string> failed;
    std::map<std::string, std::vector<double>> frames;
};

Screens& screens() {
    static Screens s;
    return s;
}

// Takes a copy, so the stored frames keep the order they were measured in.
double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return percentileOfSorted(values, share);
}

}  // namespace

std::unique_ptr<harness::GameHarness> bootGame(const std::function<void(Prefs&)>& prefs,
                                               std::function<void(harness::GameOptions&)> options) {
    harness::GameOptions o;
    o.prefs = [prefs](Prefs& p) {
        // Defaults go in first so that a bench can override them, as one does by setting the
        // privacy policy back to -1.
        prefSet(p, pref::privacyPolicy, 1);
        prefSet(p, pref::userName, "Kestrel42");
        if (prefs) prefs(p);
    };
    // Runs last, so it can change anything set above, the prefs callback included.
    if (options) options(o);
    return std::make_unique<harness::GameHarness>(std::move(o));
}

void timeFrames(benchmark::State& state, harness::GameHarness& h, const std::string& screen,
                const Untimed& untimed) {
    HeadlessRenderer renderer;
    renderer.render(h.world());
    // The library may call this several times for one screen while it settles the iteration count;
    // the frames of those calls gather in one list, and the counters below cover them all.
    auto& frames = screens().frames[screen];
    for (auto _ : state) {
        if (untimed) {
            state.PauseTiming();
            untimed(h, renderer);
            state.ResumeTiming();
        }
        // Read after the untimed step, so that step's CPU time stays out of the stored frame too.
        const double start = threadMs();
        h.step();
        renderer.render(h.world());
        frames.push_back(threadMs() - start);
    }
    state.counters["p50_ms"] = percentile(frames, 0.50);
    state.counters["p99_ms"] = percentile(frames, 0.99);
}

void addScreen(const std::string& screen,
               std::function<std::unique_ptr<harness::GameHarness>()> open, Untimed untimed) {
    screens().order.push_back(screen);
    benchmark::RegisterBenchmark(("frame/" + screen).c_str(), [screen, open,
                                                               untimed](benchmark::State& state) {
        auto h = open();
        if (!h) {
            screens().failed.push_back(screen);
            state.SkipWithError("the screen did not open");
            return;
        }
        timeFrames(state, *h, screen, untimed);
    })->Unit(benchmark::kMicrosecond);
}

int runScreenBenchmarks(int argc, char** argv,
                        const std::vector<std::pair<std::string, std::string>>& whyNot) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto why = [&](const std::string& screen) {
        for (const auto& [name, text] : whyNot)
            if (name == screen) return text;
        return std::string();
    };
    for (const auto& screen : screens().order) {
        const auto& frames = screens().frames[screen];
        if (frames.empty()) continue;  // filtered out, or it failed
        printResult(atMost("frame, " + screen + ": median", "ms", percentile(frames, 0.50),
                           kMedianFrameGoalMs, why(screen)));
        printResult(atMost("frame, " + screen + ": p99", "ms", percentile(frames, 0.99),
                           kP99FrameGoalMs, why(screen)));
    }
    // A missed goal is just printed; here it is a screen that did not open that makes the exit
    // code 1.
    return screens().failed.empty() ? 0 : 1;
}

}  // namespace wordsky::bench
