#pragma once

#include <string>
#include <vector>

#include "engine/math.h"

namespace wordsky {

/// Keys the game reacts to; the window maps its keyboard onto these.
enum class Key {
    Escape,
    Back,
    Enter,
    Backspace,
    Left,
    Right,
    Up,
    Down,
    Digit1,
    Digit2,
    Digit3,
    Space,
    F12,
    J,
    E,
    Other
};

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;  ///< in screen units, origin bottom left
};

/// Per-frame input state. Platform code (the window, the harness, the script runner) queues
/// raw events at any time; `beginFrame` applies them so that a frame sees a stable state.
/// Screen units are the canvas reference pixels (1080 x 1920), origin bottom left.
class Input {
  public:
    // Queued from outside the frame.
    void queuePointerDown(Vec2 position);
    void queuePointerMove(Vec2 position);
    void queuePointerUp(Vec2 position);
    void queueKey(Key key);
    void queueText(const std::string& utf8);

    /// Applies the queued events: at most one pointer transition per frame, so that a
    /// down and an up queued together span two frames, as a real tap does.
    void beginFrame();
    bool hasPending() const { return !pending_.empty(); }

    // Read during the frame.
    bool pointerPressedThisFrame() const { return pressedThisFrame_; }
    bool pointerReleasedThisFrame() const { return releasedThisFrame_; }
    bool pointerHeld() const { return held_; }
    Vec2 pointerPosition() const { return position_; }
    /// Touches of this frame: the pointer counts as touch 0 while it is held or just released.
    const std::vector<Touch>& touches() const { return touches_; }
    bool keyPressedThisFrame(Key key) const;
    const std::string& textThisFrame() const { return text_; }

  private:
    enum class Kind { Down, Move, Up, Key, Text };
    struct Event {
        Kind kind;
        Vec2 position;
        Key key = Key::Other;
        std::string text;
    };
    std::vector<Event> pending_;
    bool pressedThisFrame_ = false;
    bool releasedThisFrame_ = false;
    bool held_ = false;
    Vec2 position_;
    std::vector<Touch> touches_;
    std::vector<Key> keys_;
    std::string text_;
};

}  // namespace wordsky
