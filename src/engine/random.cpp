/*
 * Draws uniformly distributed numbers from one engine, so under a given seed the order of calls
 * decides each result.
 */
#include "engine/random.h"

namespace wordsky {

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // This distribution includes both ends, hence the minus one: range(0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(engine_);
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
    return d(engine_);
}

float Random::value() {
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    return d(engine_);
}

}  // namespace wordsky
