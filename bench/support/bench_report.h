#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_result.h"

namespace wordsky::bench {

/// Latencies in milliseconds, gathered over a run and read as percentiles.
class Latencies {
  public:
    void add(double ms) { samples_.push_back(ms); }
    void merge(const Latencies& other);
    std::size_t count() const { return samples_.size(); }
    /// The `p` quantile (0.5, 0.99), 0 without samples. Sorts on first use.
    double percentile(double p);
    double worst();

  private:
    std::vector<double> samples_;
    bool sorted_ = false;
};

}  // namespace wordsky::bench

#include <atomic>
#include <chrono>

namespace wordsky::bench {

/// The stretch of a run that is measured, shared by every client thread: unset until the
/// run's start-up is over, then [start, end).
class MeasureWindow {
  public:
    using Clock = std::chrono::steady_clock;
    /// Opens the window at `start` for `length`.
    void open(Clock::time_point start, Clock::duration length) {
        end_.store((start + length).time_since_epoch().count());
        start_.store(start.time_since_epoch().count());
    }
    bool isSet() const { return start_.load() != 0; }
    Clock::time_point start() const { return Clock::time_point(Clock::duration(start_.load())); }
    Clock::time_point end() const { return Clock::time_point(Clock::duration(end_.load())); }
    /// True when `t` falls inside the window.
    bool contains(Clock::time_point t) const { return isSet() && t >= start() && t < end(); }
    /// True once the window has closed.
    bool over(Clock::time_point t) const { return isSet() && t >= end(); }
    double seconds() const { return std::chrono::duration<double>(end() - start()).count(); }

  private:
    std::atomic<Clock::rep> start_{0};
    std::atomic<Clock::rep> end_{0};
};

/// True when the program was asked for `flag` (the benchmark library's own flags are ignored).
bool hasFlag(int argc, char** argv, const char* flag);
/// The value after `flag`, if it was given.
std::optional<std::string> flagValue(int argc, char** argv, const char* flag);

}  // namespace wordsky::bench
