#pragma once

#include <chrono>

#include "server/settings.h"

namespace wordsky::server {

/// The waits of the duel feature, read once from the settings. A duel counts in ticks, the
/// length of one second of its clock, so that tests and trials can run a whole duel faster.
struct DuelTiming {
    using Clock = std::chrono::steady_clock;

    Clock::duration tick;           ///< one second of the duel clock
    int lengthTicks = 60;           ///< the duel clock
    int wordTicks = 10;             ///< time to answer one word
    int waitTicks = 15;             ///< wait for a missing player (ready, or back after a drop)
    Clock::duration botDelay;       ///< how long a lone seeker waits before the bot takes it
    Clock::duration inviteTimeout;  ///< life of an unanswered invitation

    /// `count` ticks (fractions allowed) as a steady-clock duration.
    Clock::duration ticks(double count) const;

    static DuelTiming from(const ServerSettings& settings);
};

}  // namespace wordsky::server
