/*
 * Works out where UI nodes lie on the screen, in which order they are drawn and which one a
 * pointer touches. A node's rect is resolved against its parent's, up to the screen, and then
 * scaled. Drawing order comes from grouping nodes under canvases and sorting the groups; hit
 * testing walks that order backwards, so what is seen on top gets the pointer first. Nothing is
 * cached, so results follow the tree as it stands at the call.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>

#include "engine/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "engine/world.h"

namespace wordsky::ui {
namespace {

// screenRect() gives a top-level canvas kScreenRect, so a different reference resolution must not
// compile.
static_assert(Canvas::kReferenceResolution.x == kScreenRect.width &&
              Canvas::kReferenceResolution.y == kScreenRect.height);

struct CanvasGroup {
    int sortOrder;
    std::size_t sequence;
    Node* root;
};

void findCanvases(Node& node, std::vector<CanvasGroup>& out, bool insideCanvas) {
    if (node.isDestroyed() || !node.activeSelf()) return;
    auto* canvas = node.getComponent<Canvas>();
    // A canvas nested in another starts its own group only with overrideSorting; otherwise its
    // nodes are drawn with the outer group.
    if (canvas && (!insideCanvas || canvas->overrideSorting())) {
        out.push_back({canvas->sortOrder(), out.size(), &node});
        insideCanvas = true;
    }
    for (const auto& child : node.children()) findCanvases(*child, out, insideCanvas || canvas);
}

void collect(Node& node, std::vector<Node*>& out, bool isRoot) {
    if (node.isDestroyed() || !node.activeSelf()) return;
    // The group's root may itself be an overriding canvas; testing it here would leave its group
    // empty.
    if (!isRoot) {
        auto* canvas = node.getComponent<Canvas>();
        if (canvas && canvas->overrideSorting()) return;  // drawn as its own group
    }
    out.push_back(&node);
    for (const auto& child : node.children()) collect(*child, out, false);
}

bool catchesPointer(const Node& node) {
    for (const auto& c : node.components()) {
        if (auto* g = dynamic_cast<const Graphic*>(c.get());
            g && g->raycastTarget() && g->enabled())
            return true;
        if (auto* h = dynamic_cast<const PointerHandler*>(c.get()); h && c->enabled()) {
            if (h->handlesPress() || h->handlesDrag()) return true;
        }
    }
    return false;
}

}  // namespace

Canvas* canvasOf(const Node& node) {
    return node.getComponentInParent<Canvas>();
}

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    // Rects that do not overlap get size 0: spans 0 to 100 and 150 to 200 give x 150 and width
    // max(0, 100 - 150) = 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect scaledRect(const Node& node, Rect r) {
    if (node.scale.x != 1.0f || node.scale.y != 1.0f) {
        // With x 100, width 200 and pivot.x 0.5, px is 200. Scale.x 2 gives x 0 and width 400;
        // scale.x -1 gives x 300 and width -200, which the flip below turns into x 100 and width
        // 200.
        const float px = r.x + node.rect.pivot.x * r.width;
        const float py = r.y + node.rect.pivot.y * r.height;
        r = {px + (r.x - px) * node.scale.x, py + (r.y - py) * node.scale.y, r.width * node.scale.x,
             r.height * node.scale.y};
        if (r.width < 0) {
            r.x += r.width;
            r.width = -r.width;
        }
        if (r.height < 0) {
            r.y += r.height;
            r.height = -r.height;
        }
    }
    return r;
}

bool clips(const Node& node) {
    return node.getComponent<ScrollView>() || node.getComponent<Pager>();
}

Rect screenRect(const Node& node) {
    // A canvas under no other canvas fills the screen, whatever its own rect says; this also ends
    // the recursion.
    if (node.getComponent<Canvas>() && !(node.parent() && canvasOf(*node.parent())))
        return kScreenRect;
    const Node* parent = node.parent();
    const Rect parentRect = (parent && canvasOf(*parent)) ? screenRect(*parent) : kScreenRect;
    return scaledRect(node, node.rect.resolve(parentRect));
}

Rect clipRect(const Node& node) {
    Rect clip = kScreenRect;
    // Starts at the parent, so a scroll view does not clip itself but is clipped by those around
    // it.
    for (const Node* n = node.parent(); n; n = n->parent()) {
        if (clips(*n)) clip = intersect(clip, screenRect(*n));
    }
    return clip;
}

float effectiveAlpha(const Node& node) {
    float a = 1.0f;
    for (const Node* n = &node; n; n = n->parent()) a *= n->alpha;
    return a;
}

std::vector<Node*> drawList(World& world) {
    std::vector<CanvasGroup> groups;
    findCanvases(world.sceneRoot(), groups, false);
    findCanvases(world.persistentRoot(), groups, false);
    // Stable, so equal sort orders keep the order found: scene canvases lie below persistent ones.
    std::stable_sort(groups.begin(), groups.end(), [](const CanvasGroup& a, const CanvasGroup& b) {
        return a.sortOrder < b.sortOrder;
    });
    std::vector<Node*> out;
    for (const auto& g : groups) {
        if (!g.root->activeInHierarchy()) continue;
        collect(*g.root, out, true);
    }
    return out;
}

Node* hitTest(World& world, Vec2 point) {
    const auto list = drawList(world);
    // An open dropdown list lies over everything, below its control.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto* dropdown = (*it)->getComponent<Dropdown>();
        if (!dropdown || !dropdown->expanded() || !dropdown->isActiveAndEnabled()) continue;
        if (screenRect(**it).contains(point) || dropdown->openListRect().contains(point))
            return *it;
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Node* n = *it;
        if (!catchesPointer(*n)) continue;
        // One ancestor with alpha 0 makes the product 0, so a faded-out popup lets the pointer
        // through.
        if (effectiveAlpha(*n) <= 0.0f) continue;
        if (!screenRect(*n).contains(point) || !clipRect(*n).contains(point)) continue;
        return n;
    }
    return nullptr;
}

}  // namespace wordsky::ui
