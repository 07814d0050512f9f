#pragma once

#include <cstdint>
#include <random>

namespace wordsky {

/// The one source of randomness of the game; seed it for reproducible runs and tests.
class Random {
  public:
    explicit Random(std::uint64_t seed = std::random_device{}()) : engine_(seed) {}
    void seed(std::uint64_t seed) { engine_.seed(seed); }
    /// An integer in [minInclusive, maxExclusive); returns minInclusive for an empty range.
    int range(int minInclusive, int maxExclusive);
    /// A float in [minInclusive, maxInclusive].
    float range(float minInclusive, float maxInclusive);
    /// A float in [0, 1).
    float value();
    std::mt19937_64& engine() { return engine_; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace wordsky
