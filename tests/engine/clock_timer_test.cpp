/*
 * Checks how the world's clock drives timers, fixed steps and animations. A component that counts
 * its fixed steps is put on a node, the time scale is changed, and the harness advances real time.
 * Scaled work follows the time scale and holds at 0, while unscaled work goes on.
 */
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/world.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::HarnessOptions;
using harness::SceneHarness;

// The smallest component that can own timers; the count shows how much scaled time has passed.
struct Plain : Component {
    std::string typeName() const override { return "Plain"; }
    int fixedSteps = 0;
    void fixedUpdate() override { ++fixedSteps; }
};

HarnessOptions bare() {
    HarnessOptions o;
    o.realResources = false;
    return o;
}

TEST(ClockTimers, ScaledTimersHoldAtTimeScaleZeroAndResume) {
    SceneHarness h(bare());
    auto& c = h.world().persistentRoot().addChild("T").addComponent<Plain>();
    int fired = 0;
    c.invoke([&] { ++fired; }, 1.0);
    int repeats = 0;
    c.invokeRepeating([&] { ++repeats; }, 0.5, 0.5);
    int unscaled = 0;
    c.invokeUnscaled([&] { ++unscaled; }, 1.0);

    // After 0.6 seconds the repeating timer has fired once, at 0.5, and 30 steps of 0.02 seconds
    // have run.
    h.advance(0.6);
    EXPECT_EQ(repeats, 1);
    h.world().clock().setTimeScale(0);
    h.advance(3.0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(repeats, 1);
    EXPECT_EQ(unscaled, 1) << "unscaled timers run while the game is stopped";
    EXPECT_EQ(c.fixedSteps, 30) << "no fixed steps at time scale 0";

    h.world().clock().setTimeScale(1);
    // Scaled time goes on from 0.6 to 1.1, so the single timer and the second repeat both fall due
    // at 1.0. Another 25 fixed steps make 55.
    h.advance(0.5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(repeats, 2);
    EXPECT_EQ(c.fixedSteps, 55);
}

TEST(ClockTimers, TimersDieWithTheirComponent) {
    SceneHarness h(bare());
    Node& node = h.world().persistentRoot().addChild("T");
    auto& c = node.addComponent<Plain>();
    int fired = 0;
    c.invoke([&] { ++fired; }, 0.5);
    c.invokeRepeating([&] { ++fired; }, 0.1, 0.1);
    node.destroy();
    h.advance(1.0);
    EXPECT_EQ(fired, 0);
    // The timers must be removed from the list, not merely kept from firing.
    EXPECT_EQ(h.world().timers().size(), 0u);
}

TEST(ClockTimers, FixedStepIsTwentyMillisecondsOfScaledTime) {
    SceneHarness h(bare());
    auto& c = h.world().persistentRoot().addChild("T").addComponent<Plain>();
    h.world().clock().setTimeScale(0.5);
    h.advance(2.0);
    // Two seconds at half speed are one scaled second, or 50 steps, with one step of tolerance at
    // the edge.
    EXPECT_NEAR(c.fixedSteps, 50, 1);
}

TEST(ClockTimers, UnscaledAnimatorRunsAtTimeScaleZeroAndScaledOneHolds) {
    SceneHarness h(bare());
    Node& a = h.world().persistentRoot().addChild("A");
    Node& b = h.world().persistentRoot().addChild("B");
    auto& unscaled = a.addComponent<Animator>();
    unscaled.setUnscaled(true);
    auto& scaled = b.addComponent<Animator>();
    h.world().clock().setTimeScale(0);
    ASSERT_TRUE(unscaled.play("OpenPopup"));
    ASSERT_TRUE(scaled.play("OpenPopup"));
    h.advance(1.0);
    EXPECT_FLOAT_EQ(a.scale.x, 1.0f);
    EXPECT_FALSE(unscaled.isPlaying());
    // The held animation already shows its first value, 0.6, but gets no further.
    EXPECT_FLOAT_EQ(b.scale.x, 0.6f);
    EXPECT_TRUE(scaled.isPlaying());
    EXPECT_EQ(scaled.currentState(), "OpenPopup");
}

TEST(ClockTimers, ClosingAnimationDeactivatesItsNode) {
    SceneHarness h(bare());
    Node& popup = h.world().persistentRoot().addChild("Popup");
    auto& anim = popup.addComponent<Animator>();
    anim.play("ClosePopup");
    // The node must still be active after 0.1 seconds and inactive by 0.4.
    h.advance(0.1);
    EXPECT_TRUE(popup.activeSelf());
    h.advance(0.3);
    EXPECT_FALSE(popup.activeSelf());
}

}  // namespace
}  // namespace wordsky
