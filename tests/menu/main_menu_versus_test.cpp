// The main menu's duel search on the real game: the versus screen, the queue, the portrait
// cycling, the match and the switch into the duel.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/audio_source.h"
#include "engine/node.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "harness/game_harness.h"
#include "menu/main_menu.h"

namespace wordsky {
namespace {

using nlohmann::json;

// Each test calls `open()` itself, because there is no `SetUp`; `h` is null until then and every
// helper below dereferences it.
struct Versus : ::testing::Test {
    std::unique_ptr<harness::GameHarness> h;

    // Starts the game with a named Fox player, waits for the session and then moves to the main
    // menu. An `ASSERT` that fails in here ends only `open()`, not the test that called it.
    void open() {
        harness::GameOptions o;
        o.prefs = [](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::userName, "Kestrel42");
            prefSet(p, pref::characterName, "Fox");
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        ASSERT_TRUE(h->runUntil([&] { return h->session().IsConnected(); }));
        // Cleared before the menu loads, so the counts leave out the connection traffic but
        // include whatever the menu sends from its first frame on.
        h->server().clearEmitted();
        ASSERT_TRUE(h->switchTo(scene::MainMenu));
        h->advance(0.5);
    }
    MainMenu& menu() { return *dynamic_cast<MainMenu*>(h->world().sceneController()); }
    // Sprite path of the opponent's picture. It is empty until the cycling or a match has set one,
    // and it can still be read after the panel closes.
    std::string opponentPortrait() {
        return h->anyNode("playVSChar2Image")->getComponent<Image>()->sprite();
    }
    std::string portrait(int index) { return menu().charactersImage.at(index); }
    int emitted(const std::string& name) { return h->server().countEmitted(name); }
    // A complete `gameStart` payload. The quotes inside the username are there on purpose: the
    // match test expects them to be stripped before the name is stored or shown.
    static json match(const std::string& character = "Owl") {
        return {{"rakipID", "77"},
                {"rakipCharacterName", character},
                {"rakipUsername", "Owl \"friend\""},
                {"isFriend", 1}};
    }
};

// The join and the first portrait both come 0.5 s after the press, and a new portrait follows
// every 0.2 s. The advances stop between those moments, so no check falls exactly on a tick.
TEST_F(Versus, TheSearchShowsThePlayerJoinsHalfASecondLaterAndCyclesThePortraits) {
    open();
    h->press("playButton");
    EXPECT_TRUE(menu().searchingActive);
    EXPECT_EQ(h->textOf("playVSChar1Text"), "Kestrel42");
    EXPECT_EQ(h->anyNode("playVSChar1Image")->getComponent<Image>()->sprite(),
              "Images/Karakterler/Fox");
    EXPECT_EQ(h->textOf("playVSChar2Text"), h->hub().GetText("searchingOpponent"));
    EXPECT_EQ(menu().charactersImage.size(), 20u) << "every portrait of the folder";
    // This is the last valid index, one less than the 20 portraits, and not their count.
    EXPECT_EQ(menu().maxCharacterNumber, 19);
    h->advance(0.4);
    EXPECT_EQ(emitted("multiplayerSirayaEkle"), 0);
    h->advance(0.15);
    EXPECT_EQ(emitted("multiplayerSirayaEkle"), 1);
    EXPECT_EQ(opponentPortrait(), portrait(0)) << "the first portrait of a new menu";
    EXPECT_EQ(h->world().findByName("SoundEffect")->getComponent<AudioSource>()->lastPlayed(),
              "SoundEffects/Duel/opponentSearchTick");
    // 1.15 s have now passed since the press. Ticks at 0.5, 0.7, 0.9 and 1.1 s showed portraits 0,
    // 1, 2 and 3.
    h->advance(0.6);
    EXPECT_EQ(opponentPortrait(), portrait(3));

    // The next search of this menu goes on where the last one stopped.
    h->press("closePlayButton");
    EXPECT_EQ(emitted("multiplayerSiradanSil"), 1);
    h->advance(1.0);
    EXPECT_EQ(opponentPortrait(), portrait(3)) << "closing stops the cycling";
    h->press("playButton");
    // The new search waits its own half second again, so just one tick has passed and the index
    // moves from 3 to 4.
    h->advance(0.55);
    EXPECT_EQ(opponentPortrait(), portrait(4));
    // After the last portrait comes the first.
    menu().nowCharacterNumber = 19;
    // `nowCharacterNumber` is the index the next tick will show, not the one on screen. Set to 19,
    // it gives portrait 19 on this tick and wraps to 0 on the following one.
    h->advance(0.2);
    EXPECT_EQ(opponentPortrait(), portrait(19));
    h->advance(0.2);
    EXPECT_EQ(opponentPortrait(), portrait(0));
}

// The close comes at 0.2 s, ahead of the join due at 0.5 s. The leave request is sent even though
// the player never entered the queue.
TEST_F(Versus, ClosingBeforeTheJoinCallsTheJoinOff) {
    open();
    h->press("playButton");
    h->advance(0.2);
    h->press("closePlayButton");
    EXPECT_FALSE(menu().searchingActive);
    EXPECT_EQ(emitted("multiplayerSiradanSil"), 1);
    h->advance(1.0);
    EXPECT_EQ(emitted("multiplayerSirayaEkle"), 0) << "a closed search never joins the queue";
    EXPECT_EQ(opponentPortrait(), "") << "nor cycles";
    EXPECT_FALSE(h->anyNode("PlayVSPanel")->activeSelf());
}

// The match arrives at 0.6 s, after the join. From there the menu must hold the opponent on screen
// for four seconds: it is still there at 3.8 s and gone by 4.1 s.
TEST_F(Versus, AMatchShowsTheOpponentRefusesTheCloseAndOpensTheDuelFourSecondsLater) {
    open();
    h->press("playButton");
    h->advance(0.6);
    h->push("gameStart", match());
    EXPECT_EQ(prefGet(h->prefs(), pref::rakipID), "77");
    EXPECT_EQ(prefGet(h->prefs(), pref::rakipCharacterName), "Owl");
    EXPECT_EQ(prefGet(h->prefs(), pref::rakipUserName), "Owl friend") << "read cleaned";
    EXPECT_EQ(prefGet(h->prefs(), pref::rakipArkadasmi), "1");
    EXPECT_TRUE(menu().gameStarting);
    EXPECT_FALSE(h->anyNode("playCloseButton")->activeSelf());
    EXPECT_EQ(h->textOf("playVSChar2Text"), "Owl friend");
    EXPECT_EQ(opponentPortrait(), "Images/Karakterler/Owl");
    EXPECT_EQ(h->world().findByName("SoundEffect")->getComponent<AudioSource>()->lastPlayed(),
              "SoundEffects/Duel/opponentFound");
    // The button is hidden by now, so the method is called directly to show that it refuses by
    // itself once `gameStarting` is set.
    menu().closePlayButton();
    EXPECT_TRUE(menu().searchingActive) << "a found match cannot be closed";
    // Counted after the refused close, so the one extra request expected below can only come from
    // leaving the scene.
    const int leaves = emitted("multiplayerSiradanSil");
    h->advance(3.8);
    EXPECT_EQ(opponentPortrait(), "Images/Karakterler/Owl") << "the cycling stopped";
    EXPECT_EQ(h->world().currentSceneName(), scene::MainMenu);
    h->advance(0.3);
    EXPECT_EQ(h->world().currentSceneName(), scene::GameMulti);
    EXPECT_EQ(emitted("multiplayerSiradanSil"), leaves + 1)
        << "leaving the menu leaves the queue, matched or not";
}

// With no versus screen open there is nothing to show for four seconds, so a single frame is
// enough to reach the duel. The opponent is still stored first.
TEST_F(Versus, AMatchWithoutASearchOpensTheDuelAtOnce) {
    open();
    h->push("gameStart", match("Cat"));
    h->step();
    EXPECT_EQ(h->world().currentSceneName(), scene::GameMulti);
    EXPECT_EQ(prefGet(h->prefs(), pref::rakipCharacterName), "Cat");
}

TEST_F(Versus, AGameStartWithoutItsOpponentIsIgnored) {
    open();
    h->press("playButton");
    h->advance(0.6);
    json bad = match();
    bad.erase("rakipUsername");
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    // The sink is attached only around the push, so the single line it counts belongs to the
    // rejected message. `pop_back` relies on no other sink being added in between.
    spdlog::default_logger()->sinks().push_back(sink);
    h->push("gameStart", bad);
    spdlog::default_logger()->sinks().pop_back();
    EXPECT_EQ(sink->last_formatted().size(), 1u);
    EXPECT_FALSE(menu().gameStarting);
    // The payload did carry `rakipID`. That it was not stored shows the message is checked as a
    // whole before any preference is written.
    EXPECT_EQ(prefGet(h->prefs(), pref::rakipID), "");
    // Longer than the four-second wait of a real match, so a duel that had been scheduled would
    // have opened by now.
    h->advance(5.0);
    EXPECT_EQ(h->world().currentSceneName(), scene::MainMenu);
}

TEST_F(Versus, InvitingAFriendSendsItsId) {
    open();
    menu().OyunaDavetEt("42");
    h->advance(0.1);
    EXPECT_EQ((*h->server().lastEmitted("davetGonder")->data)["id"], "42");
}

}  // namespace
}  // namespace wordsky
