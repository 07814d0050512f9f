// Loading the real word files and looking words up by id.
// Targets: a full load under 20 ms (median), a lookup by id under 5 µs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "content/words_database.h"
#include "support/bench_result.h"

namespace {

std::string readResource(const std::string& name) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(std::string(WORDSKY_RESOURCES_DIR) + "/Words/" + name + ".xml",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string& wordsText() {
    // Read on the first call and kept, so later calls return the same text without touching the
    // disk.
    static const std::string text = readResource("words");
    return text;
}

const std::string& episodeWordsText() {
    static const std::string text = readResource("words2");
    return text;
}

/// Every timed load, in milliseconds, for the table's median.
std::vector<double>& loads() {
    // Shared by all runs of the load benchmark, including repetitions and the trial runs that
    // settle the iteration count.
    static std::vector<double> ms;
    return ms;
}

void BM_LoadWordFiles(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A fresh database for each pass, so no load finds words left by the one before. It is
        // destroyed after the sample is taken, outside the measured span.
        wordsky::WordDatabase database;
        database.LoadXML(wordsText(), "Words/words");
        database.LoadXML2(episodeWordsText(), "Words/words2");
        benchmark::DoNotOptimize(database.words().data());
        loads().push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) *
        static_cast<std::int64_t>(wordsText().size() + episodeWordsText().size()));
}
BENCHMARK(BM_LoadWordFiles)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The last word is the slowest case of the linear scan.
void BM_GetWordById(benchmark::State& state) {
    wordsky::WordDatabase database;
    database.LoadXML(wordsText(), "Words/words");
    // Takes ids to be positions counted from 0: with 1000 words the last is 999.
    const auto last = static_cast<std::int32_t>(database.words().size()) - 1;
    // A negative argument stands for the last word, whose id is known only after loading.
    const std::int32_t id = state.range(0) < 0 ? last : static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(&database.getWord(id));
}
BENCHMARK(BM_GetWordById)->Arg(0)->Arg(-1)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& ms = loads();
    // Empty when a command-line filter left the load benchmark out; there is then no median to
    // print.
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    // The middle of the sorted samples; for an even count it is the upper of the two, such as
    // index 2 of four.
    wordsky::bench::printResult(
        wordsky::bench::atMost("word database load", "ms", ms[ms.size() / 2], 20.0));
    return 0;
}
