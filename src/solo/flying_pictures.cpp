/*
 * Carries the three pictures through a round: reset parks them, launch lifts them, and grown and
 * allFell tell from scale and height how far the flight has come. placeAt maps a screen point to a
 * place, and tapPointOf tests its candidate points through placeAt, so both agree on which picture
 * lies on top. bind must run before all of these.
 */
#include "solo/flying_pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/body2d.h"
#include "engine/camera.h"
#include "engine/collider2d.h"
#include "engine/node.h"
#include "engine/node_binder.h"
#include "engine/physics_world.h"
#include "engine/random.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "solo/sprite_touch.h"

namespace wordsky {
namespace {

constexpr const char* kPictureTag = "WordImageButton";
/// Picture x ranges by place, in board units, bounds included.
constexpr float kPlaceX[3][2] = {{-2.2f, -0.77f}, {-0.78f, 0.79f}, {0.8f, 2.2f}};

}  // namespace

void FlyingPictures::bind(const NodeBinder& nodes) {
    for (int place = 1; place <= 3; ++place) {
        const std::string name = "Img" + std::to_string(place);
        Picture& p = at(place);
        p.node = &nodes.require(name);
        p.body = &nodes.require<Body2D>(name);
        p.sprite = &nodes.require<SpriteRenderer>(name);
        p.touch = &nodes.require<SpriteTouch>(name);
        // The result is dropped: the call only insists on a collider, without which a tap could
        // not find the picture.
        nodes.require<Collider2D>(name);
    }
}

void FlyingPictures::reset(Random& random) {
    for (int i = 0; i < 3; ++i) {
        Picture& p = pictures_[i];
        // A launch force not yet applied (no physics step since the launch) goes too.
        p.body->halt();
        // Without gravity the pictures stay at kStartY until launch turns it on.
        p.body->setGravityScale(0.0f);
        p.node->scale = {0.0f, 0.0f, p.node->scale.z};
        p.node->rotationZ = 0.0f;
        p.body->teleport({random.range(kPlaceX[i][0], kPlaceX[i][1]), kStartY});
        p.node->position.z = 0.0f;
    }
}

float FlyingPictures::launch(Random& random, float gravityScale) {
    for (Picture& p : pictures_) p.body->setGravityScale(gravityScale);
    float push = 0.0f;
    for (Picture& p : pictures_) {
        // Each picture draws its own push, so the three rise to different heights.
        push = random.range(kMinPush, kMaxPush);
        // The board is never rotated: its up is the screen's up.
        p.body->addForce({0.0f, push});
    }
    return push;
}

// Picture 1 stands for all three.
bool FlyingPictures::grown() const {
    return pictures_[0].node->scale.x >= kGrownScale;
}

// Also true for parked pictures, since kStartY (-6.5) lies below kMissY (-6). Callers must
// therefore ask grown() first.
bool FlyingPictures::allFell() const {
    return std::all_of(pictures_.begin(), pictures_.end(),
                       [](const Picture& p) { return p.node->position.y <= kMissY; });
}

int FlyingPictures::placeAt(World& world, Vec2 screenPoint) const {
    if (ui::hitTest(world, screenPoint)) return 0;
    Camera* camera = Camera::main(world);
    if (!camera) return 0;
    Collider2D* hit = world.physics().overlapPoint(camera->screenToWorld(screenPoint));
    if (!hit || hit->tag() != kPictureTag) return 0;
    auto* touch = hit->node().getComponentInParent<SpriteTouch>();
    return touch ? touch->placeNumber : 0;
}

std::optional<Vec2> FlyingPictures::tapPointOf(World& world, int place) const {
    Camera* camera = Camera::main(world);
    if (!camera || place < 1 || place > 3) return std::nullopt;
    const Node& p = *at(place).node;
    const Vec2 centre{p.position.x, p.position.y};
    // The centre, then rings around it inside the picture's hit area.
    const auto* collider = p.getComponent<Collider2D>();
    // Without a collider a radius of 0.5 is assumed. A reach of 0.5 puts the rings at 0.175 and
    // 0.35 from the centre.
    const float reach =
        (collider ? collider->radius() : 0.5f) * std::max(std::abs(p.scale.x), std::abs(p.scale.y));
    for (float ring : {0.0f, 0.35f, 0.7f}) {
        // The centre needs one probe; a ring gets eight, 45 degrees apart.
        for (int step = 0; step < (ring == 0.0f ? 1 : 8); ++step) {
            const float angle = static_cast<float>(step) * 3.14159265f / 4.0f;
            const Vec2 point = centre + Vec2{std::cos(angle), std::sin(angle)} * (ring * reach);
            if (placeAt(world, camera->worldToScreen(point)) == place) return point;
        }
    }
    return std::nullopt;
}

}  // namespace wordsky
