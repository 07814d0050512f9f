#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace wordsky {

/// An orthographic camera at its node's position. `orthographicSize` is half the visible
/// height in world units; the screen is the canvas reference size (1080 x 1920 units),
/// origin bottom left.
class Camera : public Component {
  public:
    static constexpr float kScreenWidth = 1080.0f;
    static constexpr float kScreenHeight = 1920.0f;

    std::string typeName() const override { return "Camera"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;

    float orthographicSize() const { return orthographicSize_; }
    void setOrthographicSize(float size) { orthographicSize_ = size; }
    Color background() const { return background_; }
    /// A screen point (screen units) to the world point under it (world units).
    Vec2 screenToWorld(Vec2 screen) const;
    Vec2 worldToScreen(Vec2 world) const;
    /// The first active camera of the world, or null.
    static Camera* main(World& world);

  private:
    float orthographicSize_ = 9.6f;
    Color background_{0.36f, 0.72f, 0.93f, 1.0f};
};

/// Draws a sprite at its node's transform. Size in world units (0 keeps the sprite's
/// aspect at a height of 1).
class SpriteRenderer : public Component {
  public:
    std::string typeName() const override { return "SpriteRenderer"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;

    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string path) {
        sprite_ = std::move(path);
        ++version_;
    }
    Color color() const { return color_; }
    void setColor(Color c) {
        color_ = c;
        ++version_;
    }
    Vec2 size() const { return size_; }
    void setSize(Vec2 size) {
        size_ = size;
        ++version_;
    }
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }
    std::uint64_t version() const { return version_; }

  private:
    std::string sprite_;
    Color color_;
    Vec2 size_{1.0f, 1.0f};
    int sortingOrder_ = 0;
    std::uint64_t version_ = 0;
};

}  // namespace wordsky
