#pragma once

#include <cmath>

namespace wordsky {

/// A 2D vector; in canvas units (reference pixels) for UI, in world units for the scene.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    bool operator==(const Vec3&) const = default;
};

/// An axis-aligned rectangle with y pointing up (canvas and screen share this convention).
struct Rect {
    float x = 0.0f;  ///< left edge
    float y = 0.0f;  ///< bottom edge
    float width = 0.0f;
    float height = 0.0f;

    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    bool operator==(const Rect&) const = default;
};

/// An RGBA colour with channels in 0..1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    bool operator==(const Color&) const = default;
};

inline float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace wordsky
