/*
 * Keeps a sliding window per player: accepted times sit in a deque, oldest first, expired ones
 * leave at the front, and the size left is compared with the limit.
 */
#include "server/minute_quota.h"

namespace wordsky::server {

namespace {
constexpr auto kMinute = std::chrono::minutes(1);
}  // namespace

bool MinuteQuota::take(std::int64_t playerId, Clock::time_point now) {
    // Sweeps before `times` is bound, since the sweep may erase this player's entry.
    forgetIdle(now);
    auto& times = taken_[playerId];
    while (!times.empty() && now - times.front() >= kMinute) times.pop_front();
    if (times.size() >= perMinute_) return false;
    times.push_back(now);
    return true;
}

void MinuteQuota::forgetIdle(Clock::time_point now) {
    if (now - sweptAt_ < kMinute) return;
    sweptAt_ = now;
    for (auto it = taken_.begin(); it != taken_.end();) {
        bool idle = it->second.empty() || now - it->second.back() >= kMinute;
        it = idle ? taken_.erase(it) : std::next(it);
    }
}

}  // namespace wordsky::server
