/*
 * Turns raw events queued at any time into one stable state per frame. The queue calls only append
 * to a pending list; `beginFrame` consumes it in order, stops at the first event that must wait,
 * and rebuilds the flags, keys, text and touches. The held state and the position carry over
 * between frames.
 */
#include "engine/input.h"

#include <algorithm>

namespace wordsky {

void Input::queuePointerDown(Vec2 position) {
    pending_.push_back({Kind::Down, position});
}
void Input::queuePointerMove(Vec2 position) {
    pending_.push_back({Kind::Move, position});
}
void Input::queuePointerUp(Vec2 position) {
    pending_.push_back({Kind::Up, position});
}
void Input::queueKey(Key key) {
    pending_.push_back({Kind::Key, {}, key});
}
void Input::queueText(const std::string& utf8) {
    pending_.push_back({Kind::Text, {}, Key::Other, utf8});
}

void Input::beginFrame() {
    pressedThisFrame_ = false;
    releasedThisFrame_ = false;
    keys_.clear();
    text_.clear();
    bool moved = false;
    std::size_t used = 0;
    // `used` counts the events consumed. With Down, Up and Key queued, the first frame takes Down
    // and stops at Up; the second takes Up and Key.
    for (; used < pending_.size(); ++used) {
        const Event& e = pending_[used];
        if (e.kind == Kind::Down || e.kind == Kind::Up) {
            // One press or release per frame; the rest waits for the next frame.
            if (pressedThisFrame_ || releasedThisFrame_) break;
            position_ = e.position;
            // A Down while held, or an Up while not held, still moves the pointer but sets no
            // flag.
            if (e.kind == Kind::Down && !held_) {
                held_ = true;
                pressedThisFrame_ = true;
            } else if (e.kind == Kind::Up && held_) {
                held_ = false;
                releasedThisFrame_ = true;
            }
        } else if (e.kind == Kind::Move) {
            // Movements after a press or release wait, so the press is seen where it happened;
            // several movements in one frame collapse into the last position.
            if (pressedThisFrame_ || releasedThisFrame_) break;
            // Compared move by move, so going away and back within a frame still counts as moved.
            moved = moved || !(position_ == e.position);
            position_ = e.position;
        } else if (e.kind == Kind::Key) {
            keys_.push_back(e.key);
        } else {
            text_ += e.text;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(used));
    touches_.clear();
    // A press or release outranks movement: a Move followed by an Up in one frame reports Ended.
    if (pressedThisFrame_) {
        touches_.push_back({0, TouchPhase::Began, position_});
    } else if (releasedThisFrame_) {
        touches_.push_back({0, TouchPhase::Ended, position_});
    } else if (held_) {
        touches_.push_back({0, moved ? TouchPhase::Moved : TouchPhase::Stationary, position_});
    }
}

bool Input::keyPressedThisFrame(Key key) const {
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

}  // namespace wordsky
