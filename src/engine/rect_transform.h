#pragma once

#include "engine/math.h"

namespace wordsky {

/// Layout of a UI node inside its parent's rectangle, anchored like a phone UI toolkit:
/// the anchors pick a sub-rectangle of the parent (0..1 on each axis), `sizeDelta` grows it,
/// `anchoredPosition` moves the pivot away from the anchors' pivot point.
struct RectTransform {
    // The default fills the parent, which suits grouping nodes.
    Vec2 anchorMin{0.0f, 0.0f};
    Vec2 anchorMax{1.0f, 1.0f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{0.0f, 0.0f};

    /// The rectangle in the parent's space, before the node's own scale.
    Rect resolve(const Rect& parent) const {
        const float ax0 = parent.x + parent.width * anchorMin.x;
        const float ay0 = parent.y + parent.height * anchorMin.y;
        const float ax1 = parent.x + parent.width * anchorMax.x;
        const float ay1 = parent.y + parent.height * anchorMax.y;
        const float w = (ax1 - ax0) + sizeDelta.x;
        const float h = (ay1 - ay0) + sizeDelta.y;
        const float px = lerp(ax0, ax1, pivot.x) + anchoredPosition.x;
        const float py = lerp(ay0, ay1, pivot.y) + anchoredPosition.y;
        return {px - pivot.x * w, py - pivot.y * h, w, h};
    }
};

}  // namespace wordsky
