// Resident memory of the client as a player uses it: the real boot over the harness's fake
// server with every frame drawn at 540 x 960, the main menu after it settled, then ten
// single-player episodes played one after another (every word answered right, the episode
// won, back to the main menu, which then rests for three seconds). Resident memory is read
// from /proc/self/status after the menu settled and after each episode.
// Goals: at most 150 MB in the main menu and after the ten episodes, and flat: at most 2 MB
// more after the tenth episode than after the second (the first loads what every later one
// finds cached).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "engine/prefs.h"
#include "engine/render/headless_renderer.h"
#include "engine/world.h"
#include "solo/game.h"
#include "support/bench_result.h"
#include "support/screen_frames.h"

namespace {

using namespace wordsky;

constexpr double kMemoryGoalMb = 150.0;
constexpr double kGrowthGoalMb = 2.0;
constexpr int kEpisodes = 10;

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            double kb = 0;
            fields >> kb;
            return kb / 1024.0;
        }
    }
    return 0.0;
}

double pictureMb(HeadlessRenderer& renderer) {
    return renderer.composer()
               ? static_cast<double>(renderer.composer()->painter().sprites().bytes()) / (1 << 20)
               : 0.0;
}

Game* game(harness::GameHarness& h) {
    return dynamic_cast<Game*>(h.world().sceneController());
}

/// Plays episode `episode` to its win: false when it could not be opened or did not end.
bool playEpisode(harness::GameHarness& h, int episode) {
    prefSet(h.prefs(), pref::selectedEpisodeID, episode);
    if (!h.switchTo(scene::Game)) return false;
    Game* g = game(h);
    for (int frame = 0; g && !g->gameOver && frame < 60 * 300; ++frame) {
        if (g->roundInFlight() && g->picture(1).position.y > -6.0f) g->ImgClicked(g->truePlace);
        h.step();
    }
    if (!g || !g->gameOver) return false;
    h.advance(2.0);  // the win popup
    if (!h.switchTo(scene::MainMenu)) return false;
    h.advance(3.0);  // textures of the game no frame asks for are let go
    return true;
}

}  // namespace

int main() {
    HeadlessRenderer renderer;
    auto h = bench::bootGame();
    h->world().setRenderer(&renderer);
    if (!h->switchTo(scene::MainMenu)) {
        std::cerr << "client_memory: the main menu did not open\n";
        return 1;
    }
    h->advance(3.0);
    const double menu = residentMb();
    const double menuPictures = pictureMb(renderer);
    std::vector<double> after;
    for (int e = 0; e < kEpisodes; ++e) {
        if (!playEpisode(*h, e)) {
            std::cerr << "client_memory: episode " << e << " was not played to its end\n";
            return 1;
        }
        after.push_back(residentMb());
        std::cout << "episode " << e << ": " << after.back() << " MB resident, decoded pictures "
                  << pictureMb(renderer) << " MB\n";
    }
    std::cout << "main menu: " << menu << " MB resident, decoded pictures " << menuPictures
              << " MB\n";
    bench::printResult(bench::atMost("resident memory, main menu", "MB", menu, kMemoryGoalMb));
    bench::printResult(
        bench::atMost("resident memory, after ten episodes", "MB", after.back(), kMemoryGoalMb));
    bench::printResult(bench::atMost("resident memory growth, episodes 2 to 10", "MB",
                                     after.back() - after[1], kGrowthGoalMb));
    return 0;
}
