#include "app/bot/latency_samples.h"

#include <algorithm>
#include <cmath>

namespace wordsky::bot {

double LatencySamples::percentile(double p) const {
    if (samples_.empty()) return 0.0;
    if (!sorted_) {
        std::sort(samples_.begin(), samples_.end());
        sorted_ = true;
    }
    const double clamped = std::clamp(p, 0.0, 100.0);
    const auto n = static_cast<double>(samples_.size());
    // Rank ceil(p/100 * n), 1-based; rounded first so that 99 % of 100 samples is rank 99 and not
    // rank 100 through a representation error.
    const double exact = std::round(clamped / 100.0 * n * 1e9) / 1e9;
    const auto rank = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(exact)));
    return samples_[std::min(rank, samples_.size()) - 1];
}

void LatencySamples::merge(const LatencySamples& other) {
    samples_.insert(samples_.end(), other.samples_.begin(), other.samples_.end());
    sorted_ = samples_.size() <= 1;
}

}  // namespace wordsky::bot
