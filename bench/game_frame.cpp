// Per-frame cost of the single-player game as it runs: the real boot on the harness's fake
// server, the first episode opened, and per frame the round engine, physics and animation
// and a 540 x 960 drawing, with a round of three growing, spinning pictures always in
// flight. Between rounds (an answer, the wait) the clock is stopped, so every timed frame is
// a frame of a round in flight.
#include <algorithm>
#include <memory>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "engine/node.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "solo/game.h"
#include "support/screen_frames.h"

namespace {

using namespace wordsky;

Game& game(harness::GameHarness& h) {
    return *dynamic_cast<Game*>(h.world().sceneController());
}

std::unique_ptr<harness::GameHarness> gameOnScreen() {
    auto h = bench::bootGame([](Prefs& p) { prefSet(p, pref::selectedEpisodeID, 0); });
    if (!h->switchTo(scene::Game)) return nullptr;
    return h;
}

/// A round near its miss is answered first, so that the episode never ends and the hearts
/// never run out.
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

}  // namespace

int main(int argc, char** argv) {
    bench::addScreen("solo round in flight", gameOnScreen, keepRoundInFlight);
    return bench::runScreenBenchmarks(argc, argv);
}
