#pragma once

#include <vector>

#include "engine/math.h"

namespace wordsky {

class Node;
class World;
class Canvas;

/// Layout queries shared by the renderers and the pointer dispatch.
namespace ui {

/// The whole screen in screen units.
inline constexpr Rect kScreenRect{0.0f, 0.0f, 1080.0f, 1920.0f};

/// The canvas an UI node belongs to (its nearest ancestor with a Canvas), or null.
Canvas* canvasOf(const Node& node);
/// The node's rect in screen units (canvas reference pixels), scale applied around pivots.
Rect screenRect(const Node& node);
/// `rect` (the node's resolved rect) with the node's scale applied around its pivot.
Rect scaledRect(const Node& node, Rect rect);
/// Whether the node clips its descendants (a scroll view or a pager).
bool clips(const Node& node);
/// The part of `a` inside `b` (empty rects keep a position).
Rect intersect(const Rect& a, const Rect& b);
/// The rect that clips the node (intersection of masking ancestors such as scroll views);
/// the whole screen when nothing clips it.
Rect clipRect(const Node& node);
/// Effective opacity: the product of `alpha` up the hierarchy.
float effectiveAlpha(const Node& node);
/// Every active UI node in drawing order, back to front: canvases by sort order, then the
/// tree in order (later siblings on top).
std::vector<Node*> drawList(World& world);
/// The topmost node at `point` (screen units) that catches pointer events, or null.
Node* hitTest(World& world, Vec2 point);

}  // namespace ui
}  // namespace wordsky
