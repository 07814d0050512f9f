// The desktop advertising and analytics stand-ins on a headless world with the real
// overlay: loads after their delay or fail, an interstitial stays until closed, a rewarded
// video rewards only when it runs to its end.
#include "sdk/desktop_advertising.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/node.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "harness/scene_harness.h"
#include "sdk/analytics.h"
#include "sdk/services_settings.h"

namespace wordsky::sdk {
namespace {

// Counts each ad callback separately, so that a test notices a callback that ran twice as well as
// one that never ran.
struct Seen {
    int loaded = 0, failed = 0, rewarded = 0, closed = 0;
};

// Every test gets its own world and its own advertising: loads answer after 0.5 s, they succeed,
// and a rewarded video lasts 3 s. The times used in the tests are chosen around these numbers.
struct Ads : ::testing::Test {
    harness::SceneHarness h;
    DesktopAdvertising ads{{0.5, false, 3.0}};

    // The callbacks hold a reference to seen, so it must stay alive for as long as the ad can
    // still call them.
    std::shared_ptr<Ad> make(AdKind kind, Seen& seen) {
        auto ad = ads.create(kind, "test/unit");
        ad->setCallbacks({[&seen] { ++seen.loaded; }, [&seen] { ++seen.failed; },
                          [&seen] { ++seen.rewarded; }, [&seen] { ++seen.closed; }});
        return ad;
    }
    // Steps the world frame by frame and polls the ads after each step, since they move on only
    // when polled. Time is measured unscaled, so the loop also ends while the time scale is 0. The
    // 1e-9 margin keeps a rounding error in the summed frame times from adding a frame.
    void run(double seconds) {
        const double until = h.world().clock().unscaledTime() + seconds;
        while (h.world().clock().unscaledTime() < until - 1e-9) {
            h.step();
            ads.poll(h.world());
        }
    }
    // Looks the overlay up again on each call, because the node comes and goes with the ad; the
    // result is null while no ad is on screen.
    Node* overlay() { return h.world().persistentRoot().child(DesktopAdvertising::kOverlayName); }
    void tapClose() {
        h.tap(std::string(DesktopAdvertising::kOverlayName) + "/Panel/CloseButton");
        ads.poll(h.world());
    }
};

TEST_F(Ads, ARequestAnswersAfterItsDelayAndAnAdShowsOnlyOnceLoaded) {
    Seen seen;
    auto ad = make(AdKind::Interstitial, seen);
    // Showing an ad that was never loaded must leave it usable: the load that follows still brings
    // it to Loading.
    ad->show();
    ad->load();
    EXPECT_EQ(ad->state(), AdState::Loading);
    run(0.4);
    EXPECT_EQ(seen.loaded, 0);
    // Only 0.4 s of the 0.5 s delay have passed, so this show comes too early, and at 0.45 s there
    // is still no overlay.
    ad->show();
    run(0.05);
    EXPECT_FALSE(overlay()) << "not loaded yet";
    // Brings the total to 0.65 s, past the delay, so the load has answered exactly once.
    run(0.2);
    EXPECT_EQ(seen.loaded, 1);
    EXPECT_TRUE(ad->isLoaded());
    EXPECT_EQ(ads.requestedUnits(), std::vector<std::string>{"test/unit"});
}

TEST_F(Ads, AnInterstitialCoversTheWindowUntilItIsClosed) {
    Seen seen;
    auto ad = make(AdKind::Interstitial, seen);
    ad->load();
    run(0.6);
    ad->show();
    // The ad counts as showing straight after show(), before any poll; the overlay is looked for
    // only after some frames.
    EXPECT_TRUE(ads.showing());
    run(0.1);
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->find("Panel/Label")->getComponent<Text>()->text(), "Test Advertisement");
    // Far longer than the 3 s video length, which must not end an interstitial.
    run(10.0);
    EXPECT_TRUE(overlay()) << "an interstitial waits for the player";
    tapClose();
    run(0.1);
    EXPECT_FALSE(overlay());
    EXPECT_FALSE(ads.showing());
    EXPECT_EQ(seen.closed, 1);
    EXPECT_EQ(seen.rewarded, 0);
    EXPECT_EQ(ad->state(), AdState::Closed);
    ad->show();
    run(0.1);
    EXPECT_FALSE(overlay()) << "an ad shows once";
}

TEST_F(Ads, ARewardedVideoRewardsOnlyWhenItRunsToItsEnd) {
    // Both rounds use the same advertising object, so the second also proves that a finished video
    // leaves the way free for the next one.
    for (bool watched : {true, false}) {
        Seen seen;
        auto ad = make(AdKind::Rewarded, seen);
        ad->load();
        run(0.6);
        ad->show();
        h.world().clock().setTimeScale(0.0);  // a paused game does not stop the video
        run(1.2);
        ASSERT_TRUE(overlay());
        // After 1.2 s of the 3 s video 1.8 s are left, which the label gives as 2 whole seconds.
        EXPECT_EQ(overlay()->find("Panel/Countdown")->getComponent<Text>()->text(),
                  "Reward in 2 s");
        // Left alone, the video passes its end at 1.2 + 2.0 = 3.2 s, rewards and closes by itself.
        // Closed here at 1.2 s, it gives no reward. Either way closed is reported once.
        if (!watched) tapClose();
        run(2.0);
        EXPECT_FALSE(overlay()) << watched;
        EXPECT_EQ(seen.rewarded, watched ? 1 : 0);
        EXPECT_EQ(seen.closed, 1);
        h.world().clock().setTimeScale(1.0);
    }
}

TEST_F(Ads, FailingRequestsNeverShow) {
    // The settings are changed on the live object and apply to the load requested afterwards.
    ads.settings().failLoads = true;
    Seen seen;
    auto ad = make(AdKind::Rewarded, seen);
    ad->load();
    run(0.6);
    EXPECT_EQ(seen.failed, 1);
    EXPECT_EQ(ad->state(), AdState::FailedToLoad);
    ad->show();
    run(0.2);
    EXPECT_FALSE(overlay());
}

TEST(AdSettings, TheServicesFileSetsTheAdsAndBadValuesKeepTheDefaults) {
    const auto s = parseServicesSettings(
        R"({"ads": {"loadSeconds": 0.25, "failLoads": true, "videoSeconds": 12}})");
    EXPECT_DOUBLE_EQ(s.ads.loadSeconds, 0.25);
    EXPECT_TRUE(s.ads.failLoads);
    EXPECT_DOUBLE_EQ(s.ads.videoSeconds, 12.0);
    // Each entry is judged by itself: a negative delay, a text in place of a boolean and a far too
    // long video each fall back to their own default.
    const auto bad = parseServicesSettings(
        R"({"ads": {"loadSeconds": -1, "failLoads": "yes", "videoSeconds": 99999}})");
    EXPECT_DOUBLE_EQ(bad.ads.loadSeconds, DesktopAdSettings{}.loadSeconds);
    EXPECT_FALSE(bad.ads.failLoads);
    EXPECT_DOUBLE_EQ(bad.ads.videoSeconds, DesktopAdSettings{}.videoSeconds);
}

TEST(DesktopAnalyticsLog, EachEventIsOneJsonLine) {
    harness::TempDir dir;
    DesktopAnalytics analytics(dir.path() / "analytics.log");
    analytics.logEvent("requestGameEnd");
    // The quotes must be escaped in the log, or parsing this line back would throw.
    analytics.logEvent("say \"hi\"");
    std::ifstream in(dir.path() / "analytics.log");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "requestGameEnd");
    EXPECT_EQ(lines[1]["event"], "say \"hi\"");
    EXPECT_EQ(lines[0]["time"].get<std::string>().size(), 20u) << "2026-01-02T03:04:05Z";
}

}  // namespace
}  // namespace wordsky::sdk
