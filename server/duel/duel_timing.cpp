/*
 * Converts the duel settings, given in seconds and ticks, into steady-clock durations.
 */
#include "server/duel/duel_timing.h"

namespace wordsky::server {

namespace {

DuelTiming::Clock::duration seconds(double value) {
    // The cast cuts off whatever is finer than the clock's own resolution.
    return std::chrono::duration_cast<DuelTiming::Clock::duration>(
        std::chrono::duration<double>(value));
}

}  // namespace

DuelTiming::Clock::duration DuelTiming::ticks(double count) const {
    // The product is a floating-point duration, so fractions survive until the cast: 0.7 ticks of
    // 100 ms make 70 ms.
    return std::chrono::duration_cast<Clock::duration>(tick * count);
}

DuelTiming DuelTiming::from(const ServerSettings& settings) {
    DuelTiming t;
    t.tick = seconds(settings.duelTickSeconds);
    t.lengthTicks = settings.duelLengthTicks;
    t.wordTicks = settings.wordTimeTicks;
    t.waitTicks = settings.reconnectWaitTicks;
    t.botDelay = seconds(settings.botDelaySeconds);
    t.inviteTimeout = seconds(settings.inviteTimeoutSeconds);
    return t;
}

}  // namespace wordsky::server
