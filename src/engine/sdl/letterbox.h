#pragma once

#include "engine/math.h"

namespace wordsky {

/// Where the 1080 x 1920 canvas sits in a window: scaled to fit whole, centred, with bars
/// on the sides that are too long. Works in any unit (window points or drawable pixels).
struct Letterbox {
    float scale = 1.0f;  ///< window units per screen unit
    float x = 0.0f;      ///< left edge of the canvas in the window
    float y = 0.0f;      ///< top edge of the canvas in the window
    float width = 0.0f;
    float height = 0.0f;

    /// The fit of the canvas in a window `windowWidth` x `windowHeight` (> 0) units large.
    static Letterbox fit(float windowWidth, float windowHeight);
    /// A window point (origin top left, y down) in screen units (origin bottom left, y up).
    /// Points over the bars map outside 0..1080 x 0..1920.
    Vec2 toScreenUnits(float windowX, float windowY) const;
};

}  // namespace wordsky
