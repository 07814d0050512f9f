// wordsky-server: the reference game server, so that the whole game runs on one machine.
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <iostream>

#include "server/log.h"
#include "server/settings.h"
#include "server/store/database.h"
#include "server/word_catalog.h"
#include "server/wordsky_server.h"

namespace {

// Call it once per process: spdlog throws when a second logger is created under a name already
// registered. Log records go to standard error.
void setUpLogging(const std::string& level) {
    auto logger = spdlog::stderr_logger_mt("wordsky-server");
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%e %l %v");
    logger->set_level(spdlog::level::from_str(level));
    logger->flush_on(spdlog::level::info);
    spdlog::set_default_logger(logger);
}

}  // namespace

// Options are parsed into local variables first, then merged into one settings object that the
// catalog load and the server use. An exception during the merge, start or run is logged and ends
// the process with status 1.
int main(int argc, char** argv) {
    using wordsky::server::ServerSettings;
    CLI::App app{
        "wordsky-server: the reference game server (Socket.IO session and web endpoints on one "
        "port)"};
    app.set_version_flag("--version", std::string("wordsky-server ") + WORDSKY_VERSION);
    std::string configFile;
    std::string logLevel = "info";
    // Holds only what the command line gave, plus the defaults that the help text captures. It is
    // never passed to the server; each field is copied on its own further down, so an unused flag
    // cannot overwrite a value from the file.
    ServerSettings flags;
    std::string database, content, resources;
    app.add_option("--config", configFile, "JSON settings file (keys in server/README.md)")
        ->check(CLI::ExistingFile);
    // The option pointers are kept because count() is the only way to tell a flag that was given
    // from one left at its default. A comparison of values would miss a flag that repeats the
    // default in order to override the file.
    auto* port = app.add_option("--port", flags.port,
                                "TCP port for the session and HTTP (0: any free port)");
    auto* bind =
        app.add_option("--bind", flags.bindAddress, "address to listen on")->capture_default_str();
    auto* db =
        app.add_option("--database", database,
                       "SQLite database file (default: the user's data folder), or "
                       "postgresql://USER@HOST:PORT/DB for a server shared by several nodes");
    std::string redis, node;
    auto* rd = app.add_option("--redis", redis,
                              "redis://HOST:PORT: share the live state (who is where, the duel "
                              "queue, invitations) with the other nodes of a cluster");
    auto* nd =
        app.add_option("--node", node, "this node's name in the cluster (default: host-pid)");
    auto* ct = app.add_option("--content", content,
                              "generated media folder (holds Words/Images, Words/Sounds)");
    auto* rs = app.add_option("--resources", resources, "resources folder (holds Words/words.xml)");
    auto* mv = app.add_option("--min-client-version", flags.minClientVersion,
                              "oldest client version allowed to log in")
                   ->capture_default_str();
    auto* bd = app.add_option("--bot-delay", flags.botDelaySeconds,
                              "seconds a lone duel seeker waits before the bot takes the match")
                   ->capture_default_str();
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error")
        ->capture_default_str();
    // Returns from main for a bad command line, and also for --help and --version, so none of
    // these reaches the logging setup or the server.
    CLI11_PARSE(app, argc, argv);

    setUpLogging(logLevel);
    try {
        // Three layers, the later one winning: built-in defaults, the settings file, the flags.
        // With a bot delay of 8 in the file, --bot-delay 3 gives 3, and without the flag the 8
        // stays.
        ServerSettings settings;
        if (!configFile.empty()) wordsky::server::loadSettingsFile(configFile, settings);
        // Flags given on the command line win over the file.
        if (port->count()) settings.port = flags.port;
        if (bind->count()) settings.bindAddress = flags.bindAddress;
        if (db->count()) settings.databasePath = database;
        if (rd->count()) settings.redisUrl = redis;
        if (nd->count()) settings.nodeName = node;
        if (ct->count()) settings.contentDir = content;
        if (rs->count()) settings.resourcesDir = resources;
        if (mv->count()) settings.minClientVersion = flags.minClientVersion;
        if (bd->count()) settings.botDelaySeconds = flags.botDelaySeconds;
        // Has to follow the merge, so that it sees the final settings, and come before the log
        // line and the catalog load, which read the paths.
        wordsky::server::applyDefaultPaths(settings);

        wordsky::server::logLine(
            spdlog::level::info, "starting",
            {{"database", wordsky::server::Database::printable(settings.databasePath.string())},
             {"content", settings.contentDir.string()},
             {"min_client_version", settings.minClientVersion}});
        auto words = wordsky::server::loadWordCatalog(settings.resourcesDir);
        wordsky::server::WordskyServer server(settings, std::move(words));
        server.start();
        // Declared after the server because it uses the server's io context: locals are destroyed
        // in reverse order, so the signal set goes first. The wait is started before run(), and
        // its handler is called only while that context is being run.
        boost::asio::signal_set signals(server.io(), SIGINT, SIGTERM);
        signals.async_wait([&server](const boost::system::error_code& ec, int signal) {
            // An error code means the wait was cancelled, as happens when the signal set is
            // destroyed; no signal arrived then, so there is nothing to stop.
            if (ec) return;
            wordsky::server::logLine(spdlog::level::info, "signal",
                                     {{"signal", std::to_string(signal)}});
            server.stop();
        });
        server.run();
    } catch (const std::exception& e) {
        wordsky::server::logLine(spdlog::level::critical, "fatal", {{"error", e.what()}});
        return 1;
    }
    return 0;
}
