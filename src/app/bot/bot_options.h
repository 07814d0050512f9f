#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wordsky::bot {

/// What the players do between their login and their leave.
enum class Mode { Solo, Duel, Mixed };

/// The load tool's command line.
struct BotOptions {
    std::string server;     ///< as given: http://HOST:PORT or https://HOST:PORT
    std::string socketUrl;  ///< the session address derived from it
    int players = 0;
    double seconds = 0;
    Mode mode = Mode::Mixed;
    double rampSeconds = 0;  ///< the logins spread evenly over this time
    int thinkMinMs = 500;    ///< a player's pause between its events, drawn evenly
    int thinkMaxMs = 1500;
    std::string jsonFile;  ///< the report as JSON too; empty for none
};

/// The outcome of reading the command line: options to run with, or a text to print and the
/// exit status (0 for --help and --version, 1 for a mistake, with the reason).
struct ParsedCommandLine {
    std::optional<BotOptions> options;
    std::string message;
    int exitStatus = 0;
};

/// Reads `args` (without the program name). Every value is checked here, so that a run never
/// starts on a setting that makes no sense.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

/// The session address of a server given as http(s)://HOST[:PORT][/]; nullopt for anything else.
std::optional<std::string> socketUrlOf(const std::string& server);

}  // namespace wordsky::bot
