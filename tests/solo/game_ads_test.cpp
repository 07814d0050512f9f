// The ads of the single-player game on the desktop advertising stand-in: the interstitial
// at the end, the extra heart for a video after a loss, videos closed early or never
// loaded, the units chosen by debugMode, and the other placements of the ad service.
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "solo_test_support.h"

namespace wordsky {
namespace {

using solo_test::json;
using solo_test::SoloGame;
using solo_test::SoloOptions;
using Placement = AdMob_Manager::Placement;

// Reads the label the player sees from the first Text found below the button's node. Neither
// lookup is checked before use, so the scene must hold a node of this name with a Text under it.
std::string videoButtonLabel(SoloGame& s) {
    return s.h->anyNode("videoAndResumeButton")->getComponentInChildren<Text>(true)->text();
}

// Counts exact matches of the whole name, so requestGameEnd does not count as showGameEnd; an
// event that never happened gives 0. The cast to int lets the tests compare with plain int
// literals without mixing signed and unsigned.
int count(const std::vector<std::string>& events, const std::string& name) {
    return static_cast<int>(std::count(events.begin(), events.end(), name));
}

// Follows one game through loss, video and win. The win with one heart left gives star 1 and 50
// points, where the win with three hearts in game_test.cpp gives 3 and 150.
TEST(GameAds, TheExtraHeartAfterALossPlaysOnAndTheWinThenEarnsOneStarAndFiftyPoints) {
    SoloGame s;
    ASSERT_TRUE(s.open());
    s.lose();
    ASSERT_TRUE(s.adOverlay()) << "the interstitial covers the lost game";
    s.closeAd();
    s.h->advance(0.3);
    EXPECT_FALSE(s.adOverlay());
    EXPECT_EQ(videoButtonLabel(s), "Watch a video for one more heart");

    s.h->press("videoAndResumeBtn");
    ASSERT_TRUE(s.adOverlay()) << "the video plays";
    // The two waits bracket the end of the video: at 1.0 s the game is still lost, and at 2.2 s in
    // total the ad is gone and the heart is there.
    s.h->advance(1.0);
    EXPECT_TRUE(s.game().gameOver) << "no heart before the video's end";
    s.h->advance(1.2);
    EXPECT_FALSE(s.adOverlay());
    Game& g = s.game();
    EXPECT_EQ(g.heart, 1);
    EXPECT_FALSE(g.gameOver);
    EXPECT_FALSE(g.isPaused);
    EXPECT_FALSE(s.h->anyNode("pauseBg")->activeSelf());
    s.h->advance(0.5);
    EXPECT_FALSE(s.h->anyNode("Container")->activeSelf()) << "the end popup closed";
    // Closed is what a video given up early leaves behind, so any other state shows that a new
    // request went out. Whether that load has finished does not matter here.
    EXPECT_NE(s.admob().state(Placement::SingleExtraHealth), sdk::AdState::Closed)
        << "the next video is asked for at once";

    // Drops what the lost game sent, so the episodeComplete read below can only come from the win.
    s.h->server().clearEmitted();
    s.win();
    // The win may or may not be covered by a second interstitial, depending on whether one has
    // loaded by now; both ways lead to the same popup checks.
    if (s.adOverlay()) s.closeAd();
    s.h->advance(0.3);
    const auto complete = s.h->server().lastEmitted("episodeComplete");
    ASSERT_TRUE(complete);
    EXPECT_EQ((*complete->data)["star"], "1");
    EXPECT_EQ(s.h->textOf("winPopupTeviPuanText"), "50");
    const auto events = s.analytics();
    EXPECT_EQ(count(events, "showSingleExtraHealth"), 1);
    EXPECT_EQ(count(events, "SingleExtraHealthEarnedReward"), 1);
    // One request comes with the opening of the screen and the second follows the reward.
    EXPECT_EQ(count(events, "requestSingleExtraHealth"), 2);
    EXPECT_EQ(count(events, "showGameEnd"), 2) << "after the loss and after the win";
}

TEST(GameAds, EveryFurtherLossOffersTheVideoAgain) {
    SoloGame s;
    ASSERT_TRUE(s.open());
    // The first loss takes all the starting hearts. The second needs a single wrong answer,
    // because the video has left exactly one heart.
    for (int loss = 0; loss < 2; ++loss) {
        if (loss == 0) {
            s.lose();
        } else {
            s.answer(false);
            // The game is over about 3 s after the last wrong answer, not at the tap, so the limit
            // of 4 s leaves some room.
            ASSERT_TRUE(s.h->runUntil([&] { return s.game().gameOver; }, 4.0));
            s.h->step();
        }
        if (s.adOverlay()) s.closeAd();
        s.h->advance(0.6);
        EXPECT_TRUE(s.h->anyNode("videoAndResumeButton")->activeInHierarchy()) << loss;
        s.h->press("videoAndResumeBtn");
        s.h->advance(2.2);
        // Stops the test if the heart is not exactly 1, since the next pass relies on one wrong
        // answer being enough to lose.
        ASSERT_EQ(s.game().heart, 1) << loss;
    }
}

TEST(GameAds, AVideoClosedEarlyGrantsNothingAndIsNotAskedForAgain) {
    SoloGame s;
    ASSERT_TRUE(s.open());
    s.lose();
    s.closeAd();
    s.h->advance(0.3);
    s.h->press("videoAndResumeBtn");
    // At 0.8 s the video is still running; the first test shows that even 1.0 s earns no heart
    // yet.
    s.h->advance(0.8);
    ASSERT_TRUE(s.adOverlay());
    s.closeAd();
    // Waits longer than the 2.2 s in which a full video pays out, so a reward still pending after
    // the early close would show up in the checks below.
    s.h->advance(3.0);
    EXPECT_FALSE(s.adOverlay());
    EXPECT_EQ(s.game().heart, 0);
    EXPECT_TRUE(s.game().gameOver);
    EXPECT_TRUE(s.h->anyNode("Container")->activeSelf()) << "the lost popup stays";
    EXPECT_EQ(s.admob().state(Placement::SingleExtraHealth), sdk::AdState::Closed);
    EXPECT_EQ(count(s.analytics(), "SingleExtraHealthEarnedReward"), 0);
    // The single request is the one made when the screen opened; closing early adds none, which is
    // why the state stays Closed.
    EXPECT_EQ(count(s.analytics(), "requestSingleExtraHealth"), 1);
    s.h->press("videoAndResumeBtn");
    s.h->advance(0.3);
    EXPECT_FALSE(s.adOverlay()) << "a closed video does not play twice";
}

TEST(GameAds, WithoutAVideoTheButtonSaysSoAndTheGameGoesOn) {
    // Two ways to have no video: a load that fails after 0.2 s, and one that takes 600 s and so is
    // still under way whenever this test looks. The button has a different label for each.
    const struct {
        json ads;
        const char* label;
    } cases[] = {
        {{{"failLoads", true}, {"loadSeconds", 0.2}}, "No video available right now"},
        {{{"loadSeconds", 600}}, "The video is loading…"},
    };
    for (const auto& c : cases) {
        SoloOptions o;
        o.ads = c.ads;
        SoloGame s(o);
        ASSERT_TRUE(s.open());
        s.lose();
        EXPECT_FALSE(s.adOverlay()) << "no interstitial either";
        // Half a second is past the 0.2 s of the failing load, so its label has changed from
        // loading to unavailable by the time it is read.
        s.h->advance(0.5);
        EXPECT_EQ(videoButtonLabel(s), c.label);
        EXPECT_FALSE(s.h->anyNode("videoAndResumeButton")->getComponent<Button>()->interactable());
        s.h->server().clearEmitted();
        s.h->press("videoAndResumeBtn");
        s.h->press("videoAndResumeBtn");
        s.h->advance(0.5);
        EXPECT_FALSE(s.adOverlay()) << c.label;
        EXPECT_EQ(s.game().heart, 0);
        EXPECT_EQ(count(s.analytics(), "showSingleExtraHealth"), 0);
        // A single getTPandRuby is tolerated because the popup's request for the balances can fall
        // into this window. A second one, or any other event, fails the check.
        EXPECT_TRUE(s.h->server().emittedNames().empty() ||
                    s.h->server().emittedNames() == std::vector<std::string>{"getTPandRuby"})
            << "nothing is sent";
        s.h->press("nextButton");
        EXPECT_TRUE(s.h->runUntil([&] { return s.world().currentSceneName() == scene::MainMenu; }))
            << "the popup's buttons still work";
    }
}

TEST(GameAds, TheInterstitialIsRequestedWithTheScreenAndShownAfterAWin) {
    SoloGame s;
    ASSERT_TRUE(s.open());
    // Comparing the whole list fixes the order too: the interstitial is requested before the
    // video, and nothing else is recorded while the screen opens.
    EXPECT_EQ(s.analytics(),
              (std::vector<std::string>{"requestGameEnd", "requestSingleExtraHealth"}));
    s.win();
    ASSERT_TRUE(s.adOverlay());
    EXPECT_EQ(s.adOverlay()->find("Panel/Label")->getComponent<Text>()->text(), "Advertisement");
    // The stars wait for the ad, then come one by one.
    auto shownStars = [&] {
        int n = 0;
        for (int i = 1; i <= 3; ++i) {
            // A star counts once its scale has passed 0.5, so one still growing is included. The
            // comparison adds 1 or 0 to the sum.
            n += s.h->anyNode("completedStar" + std::to_string(i))->scale.x > 0.5f;
        }
        return n;
    };
    s.h->advance(1.5);
    EXPECT_EQ(shownStars(), 0);
    s.closeAd();
    s.h->advance(0.9);
    // Sampled 0.9 s after the ad closes and again at 2.4 s. Fewer than three stars first and three
    // later rules out all of them appearing at once.
    const int early = shownStars();
    s.h->advance(1.5);
    EXPECT_LT(early, 3);
    EXPECT_EQ(shownStars(), 3);
}

/// The start-up scene with the session's debugMode set.
std::filesystem::path debugStartup(const harness::TempDir& dir) {
    // Starts from the real start-up scene and changes one attribute, so the rest of the scene
    // stays the same as in the game.
    std::ifstream in(std::string(WORDSKY_RESOURCES_DIR) + "/Scenes/Startup.xml");
    std::stringstream text;
    text << in.rdbuf();
    // The trailing space in the pattern matches an opening tag that has attributes. Without a
    // match the text would stay unchanged, which the debugMode assertion in the test below would
    // catch.
    const std::string debug = std::regex_replace(text.str(), std::regex("<SocketIOComponent "),
                                                 "<SocketIOComponent debugMode=\"true\" ");
    // Written under the same relative path as the original, so that the directory, given as an
    // extra root, supplies the start-up scene in its place.
    dir.write("Scenes/Startup.xml", debug);
    return dir.path();
}

TEST(GameAds, DebugModeMakesEveryRequestUseTheTestUnits) {
    // Declared outside the loop because the game reads its scene from this directory, which must
    // outlive it.
    harness::TempDir roots;
    const struct {
        bool debug;
        std::vector<std::string> units;
    } cases[] = {
        {false, {"wordsky/gameEnd", "wordsky/addSingleExtraHealth"}},
        {true, {"test/interstitial", "test/rewarded"}},
    };
    for (const auto& c : cases) {
        SoloOptions o;
        if (c.debug) o.extraRoots = {debugStartup(roots)};
        SoloGame s(o);
        ASSERT_TRUE(s.open());
        ASSERT_EQ(s.h->session().debugMode(), c.debug);
        // The order matches the requests made on opening: interstitial first, then the rewarded
        // video.
        EXPECT_EQ(s.ads().requestedUnits(), c.units);
        s.admob().requestAddVision();
        s.admob().requestGiftButton();
        s.admob().requestStoreBlueEgg();
        const auto& units = s.ads().requestedUnits();
        // The first two units were compared in full above, so the loop starts with those of the
        // three requests just made. rfind with position 0 returns 0 exactly when the unit starts
        // with the prefix.
        for (std::size_t i = 2; i < units.size(); ++i)
            EXPECT_EQ(units[i].rfind(c.debug ? "test/" : "wordsky/", 0), 0u) << units[i];
        EXPECT_EQ(s.ads().appId(), "wordsky-android");
    }
}

TEST(GameAds, TheVisionVideoRewardsEachTimeAndTheOtherPlacementsRecordTheirEvents) {
    SoloGame s;
    ASSERT_TRUE(s.open());
    AdMob_Manager& ads = s.admob();
    // The cast gives the service's address as the interface type, so the comparison asks whether
    // both lookups lead to the same object.
    EXPECT_EQ(s.h->world().services().find<VisionRewardVideo>(),
              static_cast<VisionRewardVideo*>(&ads))
        << "the camera screen's energy video is this service's";
    ads.requestAddVision();
    ads.showAddVision();  // not loaded yet: nothing
    // Lets the first load finish; the show call before it came too early and must leave no
    // showAddVision event, hence 2 and not 3 below.
    s.h->advance(0.6);
    for (int reward = 1; reward <= 2; ++reward) {
        ads.showAddVision();
        s.h->advance(2.2);
        EXPECT_EQ(s.h->server().countEmitted("addVisionForAdd"), reward);
        s.h->advance(0.6);  // the next video loads
    }
    // Neither of these placements was requested in this test, yet their show events are expected,
    // unlike showAddVision, which needs a loaded video.
    ads.showGiftButton();
    ads.showStoreBlueEgg();
    const auto events = s.analytics();
    // Three requests are the explicit one above plus one after each of the two rewards.
    EXPECT_EQ(count(events, "requestAddVision"), 3) << "asked for again after each reward";
    EXPECT_EQ(count(events, "showAddVision"), 2) << "only when shown";
    EXPECT_EQ(count(events, "showGiftButton"), 1) << "always";
    EXPECT_EQ(count(events, "showStoreBlueEgg"), 1) << "always";
    EXPECT_EQ(count(events, "SingleExtraHealthEarnedReward"), 0);
    EXPECT_EQ(s.game().heart, 3) << "a vision reward is no heart";
}

}  // namespace
}  // namespace wordsky
