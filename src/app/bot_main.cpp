// wordsky-bot: headless players that load a server (see BENCHMARKS.md, "Load tool").
#include <spdlog/spdlog.h>

#include <fstream>
#include <iostream>

#include "app/bot/bot_options.h"
#include "app/bot/bot_report.h"
#include "app/bot/bot_run.h"

int main(int argc, char** argv) {
    using namespace wordsky::bot;
    // The program name is skipped. Missing options mean that there is nothing to run, either by
    // request or by mistake; the exit status tells which and picks the output stream.
    const ParsedCommandLine parsed =
        parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        (parsed.exitStatus == 0 ? std::cout : std::cerr) << parsed.message << "\n";
        return parsed.exitStatus;
    }
    // A refused connection of thousands would write a line each.
    spdlog::set_level(spdlog::level::err);
    const BotOptions& options = *parsed.options;
    // Progress goes to the error stream, so standard output holds the report alone and can be
    // piped.
    const RunReport report = runPlayers(options, std::cerr);
    std::cout << formatReport(report) << std::flush;
    if (!options.jsonFile.empty()) {
        std::ofstream json(options.jsonFile);
        json << reportJson(report).dump(2) << "\n";
        // A file that did not open shows up here too, because writing to it leaves the stream
        // failed.
        if (!json) {
            std::cerr << "wordsky-bot: could not write " << options.jsonFile << "\n";
            return 1;
        }
    }
    // The exit status carries the verdict for scripts; the tables are printed either way.
    const std::string reason = failureReason(report);
    if (reason.empty()) return 0;
    std::cerr << "wordsky-bot: failed: " << reason << "\n";
    return 1;
}
