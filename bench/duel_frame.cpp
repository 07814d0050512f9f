// Per-frame cost of a duel round as the game runs it: the real boot on the harness's fake
// server, the duel screen past its countdown, and per iteration one frame of logic (the
// pictures' growth and flight, the touch test, the animations) and one 540 x 960 headless
// drawing. The round carries the jokers' load: the opponent's freeze (the ice over the three
// pictures) and dimming, this player's dimming and freeze indicators on the other side, and an
// emoji on each side. A word whose pictures fall is followed at once by the next, untimed, so
// every timed frame is a frame of a round in flight. Reports the median and the 99th
// percentile of single frames besides the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "duel/game_multi.h"
#include "engine/node.h"
#include "engine/prefs.h"
#include "engine/render/headless_renderer.h"
#include "engine/world.h"
#include "harness/game_harness.h"
#include "net/socket_io_event.h"

namespace {

using namespace wordsky;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::unique_ptr<harness::GameHarness> duelOnScreen() {
    harness::GameOptions o;
    o.prefs = [](Prefs& p) {
        prefSet(p, pref::privacyPolicy, 1);
        prefSet(p, pref::userName, "Kestrel42");
        prefSet(p, pref::characterName, "Fox");
        prefSet(p, pref::rakipUserName, "Owl friend");
        prefSet(p, pref::rakipCharacterName, "Owl");
        prefSet(p, pref::targetLanguage, 1);
    };
    auto h = std::make_unique<harness::GameHarness>(std::move(o));
    if (!h->switchTo(scene::GameMulti)) return nullptr;
    for (const char* step : {"go3", "go2", "go1", "go"}) h->push(step);
    h->push("start", json{{"word1", 10}, {"word2", 11}, {"word3", 12}});
    h->push("userProfile",
            json{{"joker_ekrankarartma", 1}, {"joker_buz", 1}, {"joker_sureuzat", 1}});
    return h;
}

GameMulti& duel(harness::GameHarness& h) {
    return *dynamic_cast<GameMulti*>(h.world().sceneController());
}

/// Runs (untimed) to a round in flight with every joker effect on: a round whose pictures
/// are about to fall gets the next word, and the effects that its reset ended come back.
void keepRoundInFlight(harness::GameHarness& h, HeadlessRenderer& renderer, int& word) {
    GameMulti& d = duel(h);
    const bool inFlight = d.picture(1).position.y > -5.5f || d.picture(1).scale.x < 0.07f;
    if (inFlight && d.isIced) return;
    word = 10 + (word - 10 + 3) % 300;  // the next three words, round and round
    d.showNewWord(word, word + 1, word + 2);
    const net::SocketIOEvent joker{"OzelGuc_KelimeBuz", std::nullopt};
    d.IceJoke(joker);
    d.SocketEkranKarartma({"OzelGuc_EkranKarartma", std::nullopt});
    // This player's jokers are once a duel: their indicators are set as they would be.
    d.OzelGuc_EkranKarartmaUsed = false;
    d.OzelGuc_KelimeBuzUsed = false;
    d.OzelGuc_EkranKarartma();
    d.OzelGuc_KelimeBuz();
    d.sendEmoji(2);
    d.SocketTakeEmoji({"takeEmoji", json{{"emojiID", "5"}}});
    h.step();
    renderer.render(h.world());
}

void BM_DuelRoundWithJokersFrame(benchmark::State& state) {
    auto h = duelOnScreen();
    if (!h) {
        state.SkipWithError("the duel did not open");
        return;
    }
    HeadlessRenderer renderer;
    renderer.render(h->world());
    std::vector<double> frames;
    frames.reserve(1 << 16);
    int word = 10;
    for (auto _ : state) {
        state.PauseTiming();
        keepRoundInFlight(*h, renderer, word);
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
BENCHMARK(BM_DuelRoundWithJokersFrame)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
