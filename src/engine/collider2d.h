#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace wordsky {

/// A shape for the point test, a circle or a box centred on the node (world units). Its
/// tag is its node's tag. Colliders never collide: the flying pictures of a round pass
/// through one another, so only the point test uses them.
class Collider2D : public Component {
  public:
    enum class Shape { Circle, Box };

    std::string typeName() const override { return "Collider2D"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void awake() override;
    void onDestroy() override;

    Shape shape() const { return shape_; }
    float radius() const { return radius_; }
    Vec2 size() const { return size_; }
    void setCircle(float radius) {
        shape_ = Shape::Circle;
        radius_ = radius;
    }
    void setBox(Vec2 size) {
        shape_ = Shape::Box;
        size_ = size;
    }
    /// True when `point` (world units) lies inside the shape on its node's current position.
    bool containsPoint(Vec2 point) const;
    const std::string& tag() const;
    std::uint64_t order() const { return order_; }

  private:
    Shape shape_ = Shape::Circle;
    float radius_ = 0.5f;
    Vec2 size_{1.0f, 1.0f};
    std::uint64_t order_ = 0;
};

}  // namespace wordsky
