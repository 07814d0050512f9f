#pragma once

#include "engine/component.h"
#include "engine/math.h"

class b2Body;

namespace wordsky {

/// A dynamic rigid body that moves its node. Mass in kilograms, velocity in world units
/// per second, forces in newtons.
class Body2D : public Component {
  public:
    std::string typeName() const override { return "Body2D"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void awake() override;
    void onDestroy() override;

    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float scale);
    float mass() const { return mass_; }
    void setMass(float mass);
    Vec2 velocity() const;
    void setVelocity(Vec2 velocity);
    /// Applies `force` at the centre during the next fixed step only.
    void addForce(Vec2 force);
    /// Stops the body where it is: no velocity, and a force added since the last step is
    /// dropped instead of pushing it at the next one.
    void halt();
    /// Moves the body (and its node) to `position`, in world units.
    void teleport(Vec2 position);
    /// A kinematic body ignores forces and gravity (a frozen picture).
    void setSimulated(bool simulated);
    bool simulated() const { return simulated_; }
    b2Body* box2dBody() const { return body_; }
    /// Copies the body's position into the node (called after each physics step).
    void syncNode();

  private:
    b2Body* body_ = nullptr;
    float gravityScale_ = 1.0f;
    float mass_ = 1.0f;
    bool simulated_ = true;
};

}  // namespace wordsky
