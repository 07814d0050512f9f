/*
 * Turns a measured figure into a result with its goal and verdict, and prints it as one tagged
 * JSON line for a table tool to read. atMost builds the result, printResult writes it, and
 * percentileOfSorted can supply the figure from samples the caller has already sorted.
 */
#include "support/bench_result.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace wordsky::bench {

namespace {

nlohmann::json orNull(const std::optional<double>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

/// A limit as the goal column shows it: no trailing zeros.
std::string limitText(double limit) {
    // Default stream formatting turns 1.0 into "1", where std::to_string would give "1.000000".
    std::ostringstream out;
    out << limit;
    return out.str();
}

}  // namespace

double percentileOfSorted(const std::vector<double>& sorted, double share) {
    if (sorted.empty()) return 0.0;
    // Adding 0.5 before the cast rounds to the nearest index: 100 samples at share 0.99 give
    // 98.51, so index 98, the second largest.
    const auto index =
        static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

void printResult(const BenchResult& r) {
    const nlohmann::json line{{"metric", r.metric},     {"unit", r.unit},
                              {"goal", r.goal},         {"figure", r.figure},
                              {"peer", orNull(r.peer)}, {"ratio", orNull(r.ratio)},
                              {"met", r.met},           {"why", r.met ? "" : r.why}};
    // Google benchmark writes its report through stdout too: the line must not land inside it.
    std::cout << std::flush;
    std::printf("bench-result %s\n", line.dump().c_str());
    std::fflush(stdout);
}

BenchResult atMost(const std::string& metric, const std::string& unit, double figure, double limit,
                   const std::string& whyNot) {
    BenchResult r;
    r.metric = metric;
    r.unit = unit;
    r.goal = "<= " + limitText(limit);
    r.figure = figure;
    r.met = figure <= limit;
    r.why = r.met ? "" : (whyNot.empty() ? "not yet explained" : whyNot);
    return r;
}

}  // namespace wordsky::bench
