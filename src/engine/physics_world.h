#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

class b2World;
class b2Body;

namespace wordsky {

class Collider2D;

/// The 2D physics of the scene (Box2D), stepped by the world at each fixed step.
/// Gravity is -9.81 world units per second squared on y.
class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();

    b2World& box2d() { return *world_; }
    /// Advances the simulation by `seconds` and copies body positions to their nodes.
    void step(float seconds);

    /// The topmost collider containing `point` (world units): the one nearest the camera
    /// (smallest z), then the latest created. Null when none.
    Collider2D* overlapPoint(Vec2 point) const;

    // Called by colliders.
    void add(Collider2D* collider);
    void remove(Collider2D* collider);

  private:
    std::unique_ptr<b2World> world_;
    std::vector<Collider2D*> colliders_;
};

}  // namespace wordsky
