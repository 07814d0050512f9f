/*
 * Keeps timers in one list and fires the due ones from run(). Cancelling only marks an entry, and
 * run() erases marked entries at its end, so callbacks can cancel timers without shifting the list
 * under the loop.
 */
#include "engine/timer_queue.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/node.h"

namespace wordsky {

TimerId TimerQueue::add(Component* owner, std::function<void()> fn, double due, double interval,
                        bool unscaled) {
    const TimerId id = nextId_++;
    timers_.push_back({id, owner, std::move(fn), due, interval, unscaled});
    return id;
}

void TimerQueue::cancel(TimerId id) {
    for (auto& t : timers_) {
        if (t.id == id) t.cancelled = true;
    }
}

void TimerQueue::cancelOwnedBy(const Component* owner) {
    for (auto& t : timers_) {
        if (t.owner == owner) t.cancelled = true;
    }
}

void TimerQueue::run(double scaledNow, double unscaledNow) {
    // Collect the due ids first: callbacks may add, cancel or destroy freely.
    std::vector<std::pair<double, TimerId>> due;
    for (const auto& t : timers_) {
        const double now = t.unscaled ? unscaledNow : scaledNow;
        if (!t.cancelled && t.due <= now + 1e-9) due.emplace_back(t.due, t.id);
    }
    std::stable_sort(due.begin(), due.end());
    for (const auto& entry : due) {
        // Not a structured binding: clang 14 (the fuzzing build) cannot capture one.
        const TimerId id = entry.second;
        // Looked up again by id, since an earlier callback may have cancelled it or moved the
        // list's storage.
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.id == id; });
        if (it == timers_.end() || it->cancelled) continue;
        // A copy, because the callback may add timers and so reallocate the one it is stored in.
        std::function<void()> fn = it->fn;
        if (it->interval > 0) {
            // Fires once per run and counts from the old due time: due 1, interval 1, run at 3.5
            // leaves due 2.
            it->due += it->interval;
        } else {
            it->cancelled = true;
        }
        try {
            fn();
        } catch (const std::exception& e) {
            log().error("timer callback threw: {}", e.what());
        }
    }
    std::erase_if(timers_, [](const Timer& t) { return t.cancelled; });
}

}  // namespace wordsky
