/*
 * Turns the per-frame pointer state into press, drag, release and click callbacks on UI nodes. A
 * press picks two targets, one for pressing and one for dragging, and later frames keep sending to
 * them wherever the pointer goes. The press and drag nodes, event_ and the two flags hold the
 * gesture between calls to process. They are raw pointers, so forget has to run before a node they
 * refer to is destroyed.
 */
#include "engine/ui/ui_events.h"

#include <vector>

#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"

namespace wordsky {
namespace {

template <typename Pred>
std::pair<Node*, PointerHandler*> findHandler(Node* from, Pred pred) {
    // The nearest node wins, and disabled components are passed over, so the search goes on to the
    // parent.
    for (Node* n = from; n; n = n->parent()) {
        for (const auto& c : n->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && c->isActiveAndEnabled() && pred(*h)) return {n, h};
        }
    }
    return {nullptr, nullptr};
}

// Every handler of the kind on the node hears the event (a button and its press effect).
template <typename Fn>
bool eachHandlerOn(Node* node, bool drag, Fn&& fn) {
    if (!node || node->isDestroyed()) return false;
    // Handlers are collected before any is called, so a callback that adds components does not
    // disturb the loop over them.
    std::vector<PointerHandler*> handlers;
    for (const auto& c : node->components()) {
        auto* h = dynamic_cast<PointerHandler*>(c.get());
        if (h && c->isActiveAndEnabled() && (drag ? h->handlesDrag() : h->handlesPress()))
            handlers.push_back(h);
    }
    for (PointerHandler* h : handlers) fn(*h);
    return !handlers.empty();
}

}  // namespace

void UiEvents::reset() {
    pressNode_ = nullptr;
    dragNode_ = nullptr;
    pressing_ = false;
    dragging_ = false;
    focused_ = nullptr;
}

void UiEvents::forget(const Node& node) {
    if (pressNode_ && pressNode_->isWithin(node)) pressNode_ = nullptr;
    // pressing_ stays set, so a press target outside the subtree still gets its release.
    if (dragNode_ && dragNode_->isWithin(node)) {
        dragNode_ = nullptr;
        dragging_ = false;
    }
    if (focused_ && focused_->node().isWithin(node)) focused_ = nullptr;
}

void UiEvents::focus(InputField* field) {
    focused_ = field;
}

void UiEvents::process(World& world) {
    Input& input = world.input();
    const Vec2 pos = input.pointerPosition();
    if (input.pointerPressedThisFrame()) {
        Node* target = ui::hitTest(world, pos);
        event_ = {pos, pos, {0.0f, 0.0f}};
        pressing_ = true;
        dragging_ = false;
        // The two searches are independent: a press on a button inside a scroll view gives the
        // press to the button and the drag to the view.
        pressNode_ = findHandler(target, [](PointerHandler& h) { return h.handlesPress(); }).first;
        dragNode_ = findHandler(target, [](PointerHandler& h) { return h.handlesDrag(); }).first;
        // Clicking elsewhere ends the editing of a text field and closes an open list.
        if (focused_ && (!pressNode_ || pressNode_ != &focused_->node())) focused_ = nullptr;
        for (Node* node : ui::drawList(world)) {
            auto* dropdown = node->getComponent<Dropdown>();
            if (dropdown && dropdown->expanded() && node != pressNode_)
                dropdown->setExpanded(false);
        }
        eachHandlerOn(pressNode_, false, [&](PointerHandler& h) { h.onPointerDown(event_); });
        eachHandlerOn(dragNode_, true,
                      [&](PointerHandler& h) { h.onInitializePotentialDrag(event_); });
        return;
    }
    if (!pressing_) return;
    event_.delta = pos - event_.position;
    event_.position = pos;
    if (input.pointerHeld()) {
        // The distance is taken from the press point, so slow movement adds up: from (100, 100) to
        // (118, 116) is about 24.1 and starts a drag. Without a drag handler dragging_ stays false
        // and a click remains possible.
        if (!dragging_ && (pos - event_.pressPosition).length() >= kDragThreshold) {
            dragging_ =
                eachHandlerOn(dragNode_, true, [&](PointerHandler& h) { h.onBeginDrag(event_); });
        }
        if (dragging_ && (event_.delta.x != 0.0f || event_.delta.y != 0.0f)) {
            eachHandlerOn(dragNode_, true, [&](PointerHandler& h) { h.onDrag(event_); });
        }
        return;
    }
    if (input.pointerReleasedThisFrame()) {
        pressing_ = false;
        Node* pressed = pressNode_;
        eachHandlerOn(pressed, false, [&](PointerHandler& h) { h.onPointerUp(event_); });
        if (dragging_) {
            // Cleared before the callbacks, so dragging() already reports false inside onEndDrag.
            dragging_ = false;
            eachHandlerOn(dragNode_, true, [&](PointerHandler& h) { h.onEndDrag(event_); });
        } else if (pressed) {
            Node* target = ui::hitTest(world, pos);
            // Compares the nodes that own the handlers, not the nodes hit, so pressing a button's
            // label and releasing on its icon still clicks.
            Node* releasedOn =
                findHandler(target, [](PointerHandler& h) { return h.handlesPress(); }).first;
            if (releasedOn == pressed) {
                eachHandlerOn(pressed, false, [&](PointerHandler& h) { h.onPointerClick(event_); });
            }
        }
        pressNode_ = nullptr;
        dragNode_ = nullptr;
    }
}

}  // namespace wordsky
