/*
 * Ties a component to its world's timers: each invoke call turns a delay into an absolute due time
 * on the scaled or unscaled clock and registers it with the component as owner. Cancelling goes by
 * that owner or by the returned id. Starting a timer needs a world, while the cancel calls do
 * nothing without one.
 */
#include "engine/component.h"

#include "engine/node.h"
#include "engine/world.h"

namespace wordsky {

Component::~Component() {
    if (node_ && node_->world()) node_->world()->timers().cancelOwnedBy(this);
}

World& Component::world() const {
    return *node_->world();
}

bool Component::hasWorld() const {
    return node_ && node_->world();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && node_ && node_->activeInHierarchy();
}

TimerId Component::invoke(std::function<void()> fn, double delaySeconds) {
    auto& w = world();
    return w.timers().add(this, std::move(fn), w.clock().time() + delaySeconds, 0.0, false);
}

TimerId Component::invokeRepeating(std::function<void()> fn, double delaySeconds,
                                   double intervalSeconds) {
    auto& w = world();
    // The one-shot calls pass 0.0 as their interval, so a repeating timer must not; it gets 0.02 s
    // instead.
    if (intervalSeconds <= 0) intervalSeconds = Clock::kFixedDelta;
    return w.timers().add(this, std::move(fn), w.clock().time() + delaySeconds, intervalSeconds,
                          false);
}

TimerId Component::invokeUnscaled(std::function<void()> fn, double delaySeconds) {
    auto& w = world();
    return w.timers().add(this, std::move(fn), w.clock().unscaledTime() + delaySeconds, 0.0, true);
}

void Component::cancelInvoke(TimerId id) {
    if (hasWorld()) world().timers().cancel(id);
}

void Component::cancelAllInvokes() {
    if (hasWorld()) world().timers().cancelOwnedBy(this);
}

}  // namespace wordsky
