#pragma once

#include <cstddef>
#include <vector>

namespace wordsky::bot {

/// Every latency of one kind of event, in milliseconds, kept whole so that the percentiles are
/// exact rather than estimated.
class LatencySamples {
  public:
    void add(double ms) {
        samples_.push_back(ms);
        sorted_ = false;
    }
    std::size_t count() const { return samples_.size(); }
    /// The nearest-rank percentile: the smallest sample that at least `p` percent of the samples
    /// do not exceed (p in 0..100; 0 gives the smallest). 0 when there is no sample.
    double percentile(double p) const;
    double max() const { return percentile(100); }
    /// Adds the samples of `other`.
    void merge(const LatencySamples& other);

  private:
    mutable std::vector<double> samples_;
    mutable bool sorted_ = true;
};

}  // namespace wordsky::bot
