/*
 * Fits the fixed canvas into a window and maps window points back through the same fit, flipping
 * y.
 */
#include "engine/sdl/letterbox.h"

#include <algorithm>

#include "engine/ui/canvas.h"

namespace wordsky {

Letterbox Letterbox::fit(float windowWidth, float windowHeight) {
    const Vec2 canvas = Canvas::kReferenceResolution;
    Letterbox box;
    // The floor keeps the scale above zero, because toScreenUnits divides by it. A 1080 x 1080
    // window gives 0.5625.
    box.scale = std::max(1e-6f, std::min(windowWidth / canvas.x, windowHeight / canvas.y));
    box.width = canvas.x * box.scale;
    box.height = canvas.y * box.scale;
    box.x = (windowWidth - box.width) / 2.0f;
    box.y = (windowHeight - box.height) / 2.0f;
    return box;
}

Vec2 Letterbox::toScreenUnits(float windowX, float windowY) const {
    const float h = Canvas::kReferenceResolution.y;
    return {(windowX - x) / scale, h - (windowY - y) / scale};
}

}  // namespace wordsky
