/*
 * Gathers latency samples from several collections for percentile reads, and picks a benchmark's
 * own flags out of its command line.
 */
#include "bench/support/bench_report.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace wordsky::bench {

void Latencies::merge(const Latencies& other) {
    samples_.insert(samples_.end(), other.samples_.begin(), other.samples_.end());
    // The appended samples follow the sorted ones, so the next percentile call has to sort again.
    sorted_ = false;
}

double Latencies::percentile(double p) {
    if (samples_.empty()) return 0.0;
    if (!sorted_) {
        std::sort(samples_.begin(), samples_.end());
        sorted_ = true;
    }
    return percentileOfSorted(samples_, p);
}

double Latencies::worst() {
    return percentile(1.0);
}

}  // namespace wordsky::bench

namespace wordsky::bench {

bool hasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == flag) return true;
    return false;
}

std::optional<std::string> flagValue(int argc, char** argv, const char* flag) {
    // Stops one short, so a flag given last, without a value, yields nullopt.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == flag) return std::string(argv[i + 1]);
    return std::nullopt;
}

}  // namespace wordsky::bench
