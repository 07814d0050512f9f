#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wordsky::bench {

/// One figure of the benchmark table, as `tools/bench-table` reads it.
struct BenchResult {
    std::string metric;  ///< what was measured, as a player or an operator names it
    std::string unit;    ///< "ms", "MB", ...
    std::string goal;    ///< the goal as text: "<= 1"
    double figure = 0;
    std::optional<double> peer;   ///< the peer's figure of the same run
    std::optional<double> ratio;  ///< ours over the peer's, above 1 better for us
    bool met = false;
    std::string why;  ///< for a goal not met: why, and what it would take
};

/// The value at `share` (0 to 1) of `sorted`, rounded to the nearest rank; 0 when empty.
double percentileOfSorted(const std::vector<double>& sorted, double share);

/// Prints `result` as one `bench-result {json}` line on standard output.
void printResult(const BenchResult& result);

/// A figure that must stay at or below `limit`: the goal text, `met` and, when it is not met,
/// `whyNot`.
BenchResult atMost(const std::string& metric, const std::string& unit, double figure, double limit,
                   const std::string& whyNot = "");

}  // namespace wordsky::bench
