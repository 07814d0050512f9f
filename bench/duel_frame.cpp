// Per-frame cost of a duel round as the game runs it: the real boot on the harness's fake
// server, the duel screen past its countdown, and per frame the pictures' growth and flight,
// the touch test, the animations and a 540 x 960 drawing. The round carries the jokers' load:
// the opponent's freeze (the ice over the three pictures) and dimming, this player's dimming
// and freeze indicators on the other side, and an emoji on each side. A word whose pictures
// fall is followed at once by the next, untimed, so every timed frame is a frame of a round
// in flight.
#include <memory>
#include <nlohmann/json.hpp>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "duel/game_multi.h"
#include "engine/node.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "net/socket_io_event.h"
#include "support/screen_frames.h"

namespace {

using namespace wordsky;
using nlohmann::json;

GameMulti& duel(harness::GameHarness& h) {
    return *dynamic_cast<GameMulti*>(h.world().sceneController());
}

std::unique_ptr<harness::GameHarness> duelOnScreen() {
    auto h = bench::bootGame([](Prefs& p) {
        prefSet(p, pref::characterName, "Fox");
        prefSet(p, pref::rakipUserName, "Owl friend");
        prefSet(p, pref::rakipCharacterName, "Owl");
        prefSet(p, pref::targetLanguage, 1);
    });
    if (!h->switchTo(scene::GameMulti)) return nullptr;
    for (const char* step : {"go3", "go2", "go1", "go"}) h->push(step);
    h->push("start", json{{"word1", 10}, {"word2", 11}, {"word3", 12}});
    h->push("userProfile",
            json{{"joker_ekrankarartma", 1}, {"joker_buz", 1}, {"joker_sureuzat", 1}});
    return h;
}

/// A round whose pictures are about to fall gets the next word, and the effects that its
/// reset ended come back.
void keepRoundInFlight(harness::GameHarness& h, HeadlessRenderer& renderer) {
    static int word = 10;
    GameMulti& d = duel(h);
    const bool inFlight = d.picture(1).position.y > -5.5f || d.picture(1).scale.x < 0.07f;
    if (inFlight && d.isIced) return;
    word = 10 + (word - 10 + 3) % 300;  // the next three words, round and round
    d.showNewWord(word, word + 1, word + 2);
    d.IceJoke({"OzelGuc_KelimeBuz", std::nullopt});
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

}  // namespace

int main(int argc, char** argv) {
    bench::addScreen("duel round with a freeze and an emoji", duelOnScreen, keepRoundInFlight);
    return bench::runScreenBenchmarks(argc, argv);
}
