/*
 * Places the shown children of a container in a column or a row, walking them in child order with
 * a running offset. The positions are computed once per call, so the caller must call again after
 * adding, removing, hiding or resizing a child.
 */
#include "menu/list_layout.h"

#include "engine/node.h"

namespace wordsky {
namespace {

bool takesRoom(const Node& child) {
    return child.activeSelf() && !child.isDestroyed();
}

}  // namespace

void stackDown(Node& container, float gap, std::string_view heading) {
    float y = 0.0f;
    bool first = true;
    if (const Node* head = heading.empty() ? nullptr : container.child(heading)) {
        const RectTransform& r = head->rect;
        // The heading's lower edge, turned into a distance from the top. With y -20, pivot 1,
        // height 40 and gap 12 this is 20 + 40 + 12 = 72.
        y = -(r.anchoredPosition.y - r.pivot.y * r.sizeDelta.y) + gap;
    }
    for (const auto& child : container.children()) {
        if (!takesRoom(*child) || (!heading.empty() && child->name() == heading)) continue;
        if (!first) y += gap;
        first = false;
        RectTransform& r = child->rect;
        r.anchorMin.y = r.anchorMax.y = 1.0f;
        r.pivot.y = 1.0f;
        // Equal x anchors mean a fixed width, which gets centred; a stretching child keeps its own
        // sideways settings.
        if (r.anchorMin.x == r.anchorMax.x) {
            r.anchorMin.x = r.anchorMax.x = 0.5f;
            r.pivot.x = 0.5f;
            r.anchoredPosition.x = 0.0f;
        }
        r.anchoredPosition.y = -y;
        y += r.sizeDelta.y;
    }
    // Two children of height 100 with gap 12 sit at 0 and -112 and give 212, with no gap after the
    // last.
    container.rect.sizeDelta.y = y;
}

void stackAcross(Node& container, float gap) {
    float x = 0.0f;
    bool first = true;
    for (const auto& child : container.children()) {
        if (!takesRoom(*child)) continue;
        if (!first) x += gap;
        first = false;
        RectTransform& r = child->rect;
        r.anchorMin = r.anchorMax = {0.0f, 0.5f};
        r.pivot = {0.0f, 0.5f};
        r.anchoredPosition = {x, 0.0f};
        x += r.sizeDelta.x;
    }
}

}  // namespace wordsky
