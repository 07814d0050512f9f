/*
 * Checks percentiles by nearest rank: the result is a recorded sample, not a value interpolated
 * between two. Most checks build their samples with oneTo().
 */
#include "app/bot/latency_samples.h"

#include <gtest/gtest.h>

namespace wordsky::bot {
namespace {

// Sample k of 1 to n has the value k, so an expected percentile is also its rank.
LatencySamples oneTo(int n) {
    LatencySamples s;
    // Added in reverse so that the order of arrival does not matter.
    for (int i = n; i >= 1; --i) s.add(i);
    return s;
}

TEST(LatencySamples, NearestRankPercentiles) {
    struct Case {
        int n;
        double p;
        double expected;
    };
    // The rank is p% of n rounded up, and at least 1: 99% of 10 is 9.9, so 10. The 99.9 row must
    // give 999; a product a hair above it would round up to 1000.
    const Case cases[] = {
        {100, 50, 50},   {100, 99, 99},     {100, 100, 100}, {100, 0, 1},  {100, 99.5, 100},
        {1000, 99, 990}, {1000, 99.9, 999}, {10, 50, 5},     {10, 99, 10}, {10, 1, 1},
        {1, 50, 1},      {1, 99, 1},        {3, 50, 2},      {4, 50, 2},   {4, 75, 3},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(oneTo(c.n).percentile(c.p), c.expected) << "n=" << c.n << " p=" << c.p;
    }
}

TEST(LatencySamples, EmptyGivesZeroAndOutOfRangeIsClamped) {
    EXPECT_EQ(LatencySamples{}.percentile(50), 0.0);
    EXPECT_EQ(LatencySamples{}.max(), 0.0);
    EXPECT_EQ(oneTo(10).percentile(-5), 1.0);
    EXPECT_EQ(oneTo(10).percentile(250), 10.0);
}

TEST(LatencySamples, AddingAfterAReadAndMergingKeepEverySample) {
    LatencySamples a = oneTo(3);
    // Reading before adding matters: an order kept from this read would be stale for the 0.5 that
    // follows.
    EXPECT_EQ(a.max(), 3.0);
    a.add(0.5);
    EXPECT_EQ(a.percentile(0), 0.5);
    LatencySamples b;
    b.add(40);
    b.add(7);
    a.merge(b);
    EXPECT_EQ(a.count(), 6u);
    EXPECT_EQ(a.max(), 40.0);
    // The merged samples are 0.5, 1, 2, 3, 7 and 40; half of 6 is rank 3, which is 2.
    EXPECT_EQ(a.percentile(50), 2.0);
}

}  // namespace
}  // namespace wordsky::bot
