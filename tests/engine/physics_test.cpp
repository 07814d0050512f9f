/*
 * Checks 2D motion, point queries and camera mapping in worlds that are built in code instead of
 * being loaded from scene files. Each test makes its own harness, hangs nodes under the persistent
 * root and adds the component it needs. Time moves on only through the harness, by single steps or
 * by a span of seconds, so a force or a destroyed node is judged after stepping.
 */
#include <gtest/gtest.h>

#include "engine/body2d.h"
#include "engine/camera.h"
#include "engine/collider2d.h"
#include "engine/physics_world.h"
#include "engine/world.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::HarnessOptions;
using harness::SceneHarness;

HarnessOptions bare() {
    HarnessOptions o;
    o.realResources = false;
    return o;
}

TEST(Physics, APushedPictureRisesIntoViewAndFallsBackInFourToSevenSeconds) {
    SceneHarness h(bare());
    Node& picture = h.world().persistentRoot().addChild("Picture");
    picture.position = {0.0f, -6.5f, 0.0f};
    auto& body = picture.addComponent<Body2D>();
    body.setGravityScale(0.2f);
    body.setMass(1.0f);
    // The force acts for one 0.02 s step, so 250 N on 1 kg gives 5 units per second. If full
    // gravity is the usual 9.81, a fifth of it is 1.962: the rise is 25 / 3.924, about 6.4, from
    // -6.5 to near -0.1, and the fall passes -6 after about 5 s.
    body.addForce({0.0f, 250.0f});

    float highest = picture.position.y;
    double fellBackAt = -1;
    // The frame limit ends the loop if the picture does not come back; the time then stays -1 and
    // fails the lower bound below.
    for (int frame = 0; frame < 60 * 10 && fellBackAt < 0; ++frame) {
        h.step();
        highest = std::max(highest, picture.position.y);
        // The picture starts below -6, so it must have been above that height before being below
        // it counts as falling back.
        if (highest > -6.0f && picture.position.y < -6.0f) fellBackAt = h.world().clock().time();
    }
    EXPECT_GT(highest, -2.0f) << "rises well into view";
    EXPECT_LT(highest, 2.0f);
    EXPECT_GE(fellBackAt, 4.0);
    EXPECT_LE(fellBackAt, 7.0);
}

TEST(Physics, APushLastsOneStepAndAFrozenBodyStops) {
    SceneHarness h(bare());
    Node& n = h.world().persistentRoot().addChild("P");
    auto& body = n.addComponent<Body2D>();
    // Without gravity the push is the one thing that changes the velocity.
    body.setGravityScale(0.0f);
    body.addForce({0.0f, 250.0f});
    h.advance(0.5);
    EXPECT_NEAR(body.velocity().y, 5.0f, 0.01f) << "250 N on 1 kg for 0.02 s";
    body.setSimulated(false);
    const float y = n.position.y;
    h.advance(0.5);
    EXPECT_FLOAT_EQ(n.position.y, y);
}

TEST(Physics, PointTestReturnsTheTopmostColliderWithItsTag) {
    SceneHarness h(bare());
    // The circles have radius 1 and the probe at x 0.3 lies inside all three, so the order alone
    // decides the answer. The smaller z wins, which puts Front at -1 on top.
    auto make = [&](const char* name, const char* tag, float x, float z) -> Collider2D& {
        Node& n = h.world().persistentRoot().addChild(name);
        n.setTag(tag);
        n.position = {x, 0.0f, z};
        auto& c = n.addComponent<Collider2D>();
        c.setCircle(1.0f);
        return c;
    };
    make("Back", "kelime1", 0.0f, 0.0f);
    make("Front", "kelime2", 0.5f, -1.0f);
    make("Later", "kelime3", 0.2f, 0.0f);
    EXPECT_EQ(h.world().physics().overlapPoint({0.3f, 0.0f})->tag(), "kelime2");
    // An inactive node drops out of the query and leaves Back and Later tied at z 0.
    h.world().findByName("Front")->setActive(false);
    EXPECT_EQ(h.world().physics().overlapPoint({0.3f, 0.0f})->tag(), "kelime3")
        << "same z: the later one is on top";
    EXPECT_EQ(h.world().physics().overlapPoint({5.0f, 5.0f}), nullptr);
    h.world().findByName("Later")->destroy();
    h.step();
    EXPECT_EQ(h.world().physics().overlapPoint({0.3f, 0.0f})->tag(), "kelime1");
}

TEST(Physics, CameraMapsScreenPointsToTheWorldAndBack) {
    SceneHarness h(bare());
    Node& camNode = h.world().persistentRoot().addChild("Main Camera");
    auto& cam = camNode.addComponent<Camera>();
    cam.setOrthographicSize(10.0f);
    // The view is 1080 by 1920, so this is its middle. The orthographic size is half the height in
    // world units, and screen y grows upwards: y 1920 maps to 10.
    const Vec2 centre = cam.screenToWorld({540.0f, 960.0f});
    EXPECT_NEAR(centre.x, 0.0f, 1e-4);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4);
    const Vec2 top = cam.screenToWorld({540.0f, 1920.0f});
    EXPECT_NEAR(top.y, 10.0f, 1e-4);
    const Vec2 back = cam.worldToScreen(cam.screenToWorld({100.0f, 300.0f}));
    EXPECT_NEAR(back.x, 100.0f, 1e-3);
    EXPECT_NEAR(back.y, 300.0f, 1e-3);
}

}  // namespace
}  // namespace wordsky
