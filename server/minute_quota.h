#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace wordsky::server {

/// How often each player did one thing in the last minute, so that one player cannot store
/// without bound however many connections it uses. Players idle for a minute are forgotten as
/// it goes, so memory stays with the players active in the last minute. One thread only.
class MinuteQuota {
  public:
    using Clock = std::chrono::steady_clock;

    explicit MinuteQuota(std::size_t perMinute) : perMinute_(perMinute) {}

    /// Counts one more for `playerId` and returns true, or returns false (counting nothing)
    /// when the player has already had `perMinute` within the minute before `now`.
    bool take(std::int64_t playerId, Clock::time_point now = Clock::now());

  private:
    void forgetIdle(Clock::time_point now);

    std::size_t perMinute_;
    std::unordered_map<std::int64_t, std::deque<Clock::time_point>> taken_;
    Clock::time_point sweptAt_{};
};

}  // namespace wordsky::server
