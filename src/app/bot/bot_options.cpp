/*
 * Turns the bot's argument list into checked run options, or into a text and exit status to print
 * instead. CLI11 fills the fields first and reports help, version and syntax mistakes as
 * exceptions; the range checks then run one after another, so that the first to fail gives the
 * message. The server address and the think range have parsers of their own, whose empty results
 * become refusals.
 */
#include "app/bot/bot_options.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "net/web_address.h"
#include "net/websocket_url.h"

namespace wordsky::bot {

namespace {

constexpr int kMaxPlayers = 100000;
constexpr double kMaxSeconds = 7 * 24 * 3600;
constexpr int kMaxThinkMs = 600000;

// The whole text has to be consumed: "500ms" stops at the m and gives nullopt, as do an empty
// text, a leading space and a number too large for int. A minus sign is accepted, so the caller
// checks the range.
std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

ParsedCommandLine mistake(std::string reason) {
    return {std::nullopt, "wordsky-bot: " + std::move(reason), 1};
}

}  // namespace

std::optional<std::string> socketUrlOf(const std::string& server) {
    // Revision 4, which the server speaks besides the game's 3; a user in the host is refused.
    std::string url = net::sessionUrlOf(server, 4);
    if (url.empty() || !net::parseWebSocketUrl(url)) return std::nullopt;
    return url;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    CLI::App app{"wordsky-bot: headless players that load a wordsky server", "wordsky-bot"};
    BotOptions options;
    std::string mode = "mixed";
    std::string think = "500-1500";
    app.set_version_flag("--version", std::string("wordsky-bot ") + WORDSKY_VERSION);
    app.add_option("--server", options.server, "the server, http://HOST:PORT")->required();
    app.add_option("--players", options.players, "players in the run")->required();
    app.add_option("--seconds", options.seconds, "length of the run")->required();
    app.add_option("--mode", mode, "solo, duel or mixed (default)");
    app.add_option("--ramp", options.rampSeconds, "seconds over which the logins are spread");
    app.add_option("--think", think, "MIN_MS-MAX_MS pause between a player's events");
    app.add_option("--json", options.jsonFile, "write the report as JSON to this file too");
    // CLI11's vector overload takes the arguments last first, so {"--players", "5"} has to go in
    // as {"5", "--players"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // Help and version are ParseErrors too: their handlers have to come before the general one,
    // which would turn them into mistakes with status 1.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return {std::nullopt, app.help(), 0};
    } catch (const CLI::CallForVersion&) {
        return {std::nullopt, std::string("wordsky-bot ") + WORDSKY_VERSION, 0};
    } catch (const CLI::ParseError& e) {
        return mistake(e.what());
    }

    const auto url = socketUrlOf(options.server);
    if (!url) return mistake("--server must be http://HOST:PORT or https://HOST:PORT");
    options.socketUrl = *url;
    if (options.players < 1 || options.players > kMaxPlayers)
        return mistake("--players must be from 1 to " + std::to_string(kMaxPlayers));
    // Negated so that NaN, which fails every ordered comparison, is refused as well; the lower
    // bound of the ramp is written the same way.
    if (!(options.seconds > 0) || options.seconds > kMaxSeconds)
        return mistake("--seconds must be above 0 and at most a week");
    if (!(options.rampSeconds >= 0) || options.rampSeconds >= options.seconds)
        return mistake("--ramp must be at least 0 and shorter than --seconds");
    if (mode == "solo") {
        options.mode = Mode::Solo;
    } else if (mode == "duel") {
        options.mode = Mode::Duel;
    } else if (mode == "mixed") {
        options.mode = Mode::Mixed;
    } else {
        return mistake("--mode must be solo, duel or mixed");
    }
    // The first dash splits: "500-1500" gives 500 and 1500, while "-5-10" has an empty low half
    // and is refused. Equal bounds are allowed and give a constant pause.
    const auto dash = think.find('-');
    const auto low = dash == std::string::npos ? std::nullopt : wholeNumber(think.substr(0, dash));
    const auto high =
        dash == std::string::npos ? std::nullopt : wholeNumber(think.substr(dash + 1));
    if (!low || !high || *low < 0 || *high < *low || *high > kMaxThinkMs)
        return mistake("--think must be MIN_MS-MAX_MS with 0 <= MIN_MS <= MAX_MS <= " +
                       std::to_string(kMaxThinkMs));
    options.thinkMinMs = *low;
    options.thinkMaxMs = *high;
    return {options, "", 0};
}

}  // namespace wordsky::bot
