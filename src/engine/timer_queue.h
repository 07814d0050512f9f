#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace wordsky {

/// Delayed and repeating calls owned by components. Scaled timers advance with scaled time,
/// so a time scale of 0 holds them; unscaled timers advance with real time.
class TimerQueue {
  public:
    TimerId add(Component* owner, std::function<void()> fn, double due, double interval,
                bool unscaled);
    void cancel(TimerId id);
    void cancelOwnedBy(const Component* owner);
    /// Runs every timer due at or before the given times, in due order. Timers added while
    /// running wait for the next call.
    void run(double scaledNow, double unscaledNow);
    std::size_t size() const { return timers_.size(); }

  private:
    struct Timer {
        TimerId id;
        Component* owner;
        std::function<void()> fn;
        double due;
        double interval;  ///< <= 0 for a one-shot timer
        bool unscaled;
        bool cancelled = false;
    };
    std::vector<Timer> timers_;
    TimerId nextId_ = 1;
};

}  // namespace wordsky
