#pragma once

#include "engine/math.h"

namespace wordsky {

class Node;
class World;
class InputField;

/// What a pointer did, in screen units.
struct PointerEvent {
    Vec2 position;
    Vec2 pressPosition;
    Vec2 delta;  ///< movement since the last event of this gesture
};

/// A component that reacts to the pointer. Events go to the first handler found from the
/// node under the pointer up through its ancestors. Presses, releases and clicks go to a
/// handler whose `handlesPress` is true; drags to one whose `handlesDrag` is true.
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual bool handlesPress() const { return false; }
    virtual bool handlesDrag() const { return false; }
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onInitializePotentialDrag(const PointerEvent&) {}
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
};

/// Routes the pointer to the topmost interactive UI element, like a phone's touch system:
/// a press goes down, a release over the same element clicks it, a movement past the drag
/// threshold turns the gesture into a drag (and cancels the click).
class UiEvents {
  public:
    /// Movement, in screen units, after which a press becomes a drag.
    static constexpr float kDragThreshold = 24.0f;

    /// Called once per frame after the input state is updated.
    void process(World& world);
    /// Forgets any gesture in progress (a scene switch).
    void reset();
    /// Forgets references into `node`'s subtree, which is about to be destroyed.
    void forget(const Node& node);

    InputField* focusedInput() const { return focused_; }
    void focus(InputField* field);
    bool dragging() const { return dragging_; }

  private:
    Node* pressNode_ = nullptr;  ///< the node whose handler got the press
    Node* dragNode_ = nullptr;   ///< the node whose handler takes the drag
    PointerEvent event_;
    bool pressing_ = false;
    bool dragging_ = false;
    InputField* focused_ = nullptr;
};

}  // namespace wordsky
