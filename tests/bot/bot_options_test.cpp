/*
 * Checks how the bot's command line turns into BotOptions or into a refusal. parseCommandLine
 * gives back an optional set of options beside a message and an exit status, so the tests look at
 * the optional first and then at the side that applies. base() supplies the required switches and
 * with() appends to them, which keeps a row down to the switch it is about. The conversion of a
 * server address into a socket URL is tested on its own at the end.
 */
#include "app/bot/bot_options.h"

#include <gtest/gtest.h>

namespace wordsky::bot {
namespace {

// These three switches are the required ones: the first three rows of the mistakes test each leave
// one out and are refused.
std::vector<std::string> base() {
    return {"--server", "http://127.0.0.1:5099", "--players", "20", "--seconds", "10"};
}

// The extra switches follow the base ones and none of the callers repeats a base switch, so
// nothing here settles which of two equal switches wins.
std::vector<std::string> with(std::vector<std::string> extra) {
    auto args = base();
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST(BotOptions, TheAgreedCommandLine) {
    const auto parsed = parseCommandLine(
        with({"--mode", "duel", "--ramp", "2.5", "--think", "100-300", "--json", "out.json"}));
    // An assertion, not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(parsed.options) << parsed.message;
    const BotOptions& o = *parsed.options;
    EXPECT_EQ(o.socketUrl, "ws://127.0.0.1:5099/socket.io/?EIO=4&transport=websocket");
    EXPECT_EQ(o.players, 20);
    EXPECT_EQ(o.seconds, 10);
    EXPECT_EQ(o.mode, Mode::Duel);
    EXPECT_EQ(o.rampSeconds, 2.5);
    // "100-300" is split at the dash into the lower and upper bound, in milliseconds.
    EXPECT_EQ(o.thinkMinMs, 100);
    EXPECT_EQ(o.thinkMaxMs, 300);
    EXPECT_EQ(o.jsonFile, "out.json");
}

TEST(BotOptions, Defaults) {
    const auto parsed = parseCommandLine(base());
    ASSERT_TRUE(parsed.options) << parsed.message;
    EXPECT_EQ(parsed.options->mode, Mode::Mixed);
    EXPECT_EQ(parsed.options->rampSeconds, 0);
    EXPECT_EQ(parsed.options->thinkMinMs, 500);
    EXPECT_EQ(parsed.options->thinkMaxMs, 1500);
    EXPECT_EQ(parsed.options->jsonFile, "");
}

TEST(BotOptions, MistakesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        // Text the message must contain; in this table it is the switch at fault, so a refusal for
        // another reason fails the row.
        const char* says;
    };
    // Some rows depend on base(): its run lasts 10 seconds, so a ramp of 10 is refused while the
    // 2.5 above is accepted. For --think a single number, a reversed range, a negative bound and a
    // huge bound are all refused.
    const Case cases[] = {
        {{"--players", "20", "--seconds", "10"}, "--server"},
        {{"--server", "http://h:1", "--seconds", "10"}, "--players"},
        {{"--server", "http://h:1", "--players", "2"}, "--seconds"},
        {with({"--bogus", "1"}), "--bogus"},
        {{"--server", "ws://h:1/", "--players", "2", "--seconds", "1"}, "--server"},
        {{"--server", "http://h:1/game", "--players", "2", "--seconds", "1"}, "--server"},
        {{"--server", "http://", "--players", "2", "--seconds", "1"}, "--server"},
        {{"--server", "http://h:99999", "--players", "2", "--seconds", "1"}, "--server"},
        {{"--server", "http://h:1", "--players", "0", "--seconds", "1"}, "--players"},
        {{"--server", "http://h:1", "--players", "many", "--seconds", "1"}, "--players"},
        {{"--server", "http://h:1", "--players", "2", "--seconds", "0"}, "--seconds"},
        {{"--server", "http://h:1", "--players", "2", "--seconds", "-3"}, "--seconds"},
        {with({"--ramp", "10"}), "--ramp"},
        {with({"--ramp", "-1"}), "--ramp"},
        {with({"--mode", "duels"}), "--mode"},
        {with({"--think", "500"}), "--think"},
        {with({"--think", "900-100"}), "--think"},
        {with({"--think", "-5-10"}), "--think"},
        {with({"--think", "a-b"}), "--think"},
        {with({"--think", "0-9999999"}), "--think"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseCommandLine(c.args);
        std::string line;
        // The joined arguments identify the row when a check fails.
        for (const auto& a : c.args) line += a + " ";
        EXPECT_FALSE(parsed.options) << line;
        EXPECT_EQ(parsed.exitStatus, 1) << line;
        EXPECT_NE(parsed.message.find(c.says), std::string::npos)
            << line << "-> " << parsed.message;
    }
}

TEST(BotOptions, HelpAndVersionAreNoMistakes) {
    // Help leaves the options empty just as a mistake does; the exit status tells them apart, 0
    // here against 1 there.
    const auto help = parseCommandLine({"--help"});
    EXPECT_FALSE(help.options);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.message.find("--think"), std::string::npos);
    const auto version = parseCommandLine({"--version"});
    EXPECT_FALSE(version.options);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.message, std::string("wordsky-bot ") + WORDSKY_VERSION);
}

TEST(BotOptions, ServerAddresses) {
    // A trailing slash makes no difference, https becomes wss, a missing port stays missing and
    // the brackets of an IPv6 host are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:5099", "ws://127.0.0.1:5099/socket.io/?EIO=4&transport=websocket"},
        {"http://127.0.0.1:5099/", "ws://127.0.0.1:5099/socket.io/?EIO=4&transport=websocket"},
        {"https://game.example.org", "wss://game.example.org/socket.io/?EIO=4&transport=websocket"},
        {"http://[::1]:8080", "ws://[::1]:8080/socket.io/?EIO=4&transport=websocket"},
    };
    for (const auto& [server, url] : cases) EXPECT_EQ(socketUrlOf(server), url) << server;
    // In turn: nothing at all, no scheme, a foreign scheme, a user part and a query.
    for (const char* bad : {"", "127.0.0.1:5099", "ftp://h:1", "http://u@h:1", "http://h:1?x=1"})
        EXPECT_FALSE(socketUrlOf(bad)) << bad;
}

}  // namespace
}  // namespace wordsky::bot
