/*
 * Decides at the start of a drag whether this list or the scroll views around it should follow it,
 * and keeps that choice in routeToParent until the drag ends.
 */
#include "core/widgets/multiple_scroll_view.h"

#include <cmath>

#include "engine/node.h"

namespace wordsky {

template <typename Fn>
void MultipleScrollView::forEachAncestorHandler(Fn&& fn) {
    // The walk starts at the parent, so this view never calls itself, and it reaches every enabled
    // drag handler above, not just the nearest.
    for (Node* n = node().parent(); n; n = n->parent()) {
        for (const auto& c : n->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && h->handlesDrag() && c->isActiveAndEnabled()) fn(*h);
        }
    }
}

void MultipleScrollView::onInitializePotentialDrag(const PointerEvent& e) {
    // The direction is still unknown here, so both sides prepare.
    forEachAncestorHandler([&](PointerHandler& h) { h.onInitializePotentialDrag(e); });
    ScrollView::onInitializePotentialDrag(e);
}

void MultipleScrollView::onBeginDrag(const PointerEvent& e) {
    // On a vertical list a move of (12, 5) goes to the ancestors, while (5, 12) scrolls the list.
    const Vec2 moved = e.position - e.pressPosition;
    const float dx = std::abs(moved.x);
    const float dy = std::abs(moved.y);
    // Equal movements stay here: only a clearly crosswise drag leaves the list.
    if ((!horizontal() && dx > dy) || (!vertical() && dx < dy)) {
        routeToParent = true;
        forEachAncestorHandler([&](PointerHandler& h) { h.onBeginDrag(e); });
        return;
    }
    routeToParent = false;
    ScrollView::onBeginDrag(e);
}

void MultipleScrollView::onDrag(const PointerEvent& e) {
    if (routeToParent) {
        forEachAncestorHandler([&](PointerHandler& h) { h.onDrag(e); });
        return;
    }
    ScrollView::onDrag(e);
}

void MultipleScrollView::onEndDrag(const PointerEvent& e) {
    if (routeToParent) {
        forEachAncestorHandler([&](PointerHandler& h) { h.onEndDrag(e); });
    } else {
        ScrollView::onEndDrag(e);
    }
    routeToParent = false;
}

}  // namespace wordsky
