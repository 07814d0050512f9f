#pragma once

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "server/game_server.h"
#include "server/settings.h"
#include "server/word_catalog.h"

namespace wordsky::fuzz {

/// A game server as the reference server builds it, on the committed resources and a database
/// of its own in memory-backed storage (every commit syncs, and a disk would set the pace).
/// Log lines are formatted as usual and then dropped.
struct ServerFixture {
    boost::asio::io_context io;
    std::filesystem::path folder;
    server::ServerSettings settings;
    std::unique_ptr<server::GameServer> game;

    ServerFixture() {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>(
            "fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()));
        const std::filesystem::path shm = "/dev/shm";
        std::string pattern =
            ((std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
             "wordsky-fuzz-XXXXXX")
                .string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        settings.databasePath = folder / "server.sqlite";
        settings.resourcesDir = WORDSKY_RESOURCES_DIR;
        settings.contentDir = folder / "content";
        settings.randomSeed = 7;
        game = std::make_unique<server::GameServer>(
            settings, server::loadWordCatalog(settings.resourcesDir), io);
    }

    ~ServerFixture() {
        game->closeLiveState();
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    /// Runs what the handlers posted and the timers that are due, without waiting.
    void settle() {
        io.restart();
        io.poll();
    }
};

}  // namespace wordsky::fuzz
