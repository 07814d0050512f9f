#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>

#include "server/cluster/cluster_link.h"
#include "server/game_server.h"
#include "server/http/http_routes.h"
#include "server/settings.h"
#include "server/transport/socket_server.h"
#include "server/word_catalog.h"
#include "server/worker_pool.h"

namespace wordsky::server {

/// The whole reference server in one object: the game, the web endpoints and the listening
/// port, on one event thread. The program and the integration tests both use it.
class WordskyServer {
  public:
    /// Opens the database and prepares the endpoints. Throws std::runtime_error when a numeric
    /// setting is out of its range (checkSettings) or the database or the country table cannot
    /// be read.
    WordskyServer(ServerSettings settings, WordCatalog words);
    ~WordskyServer();

    /// Binds the port. Throws boost::system::system_error when it cannot.
    void start();
    /// The bound port; valid after start().
    std::uint16_t port() const { return socket_->port(); }

    /// Runs the event thread on the caller until stop() has finished.
    void run();

    /// Safe from any thread (and from a signal handler's Asio callback): closes every session
    /// and the port, then lets run() return once the closes are done or after
    /// `graceSeconds`, whichever comes first. Every handled event is already stored.
    void stop(double graceSeconds = 2.0);

    /// For tests, on the event thread only.
    GameServer& game() { return *game_; }
    boost::asio::io_context& io() { return *io_; }
    /// For tests; its jobs may be submitted from any thread.
    WorkerPool& visionWorkers() { return *visionWorkers_; }

  private:
    void drainThenStop(std::chrono::steady_clock::time_point deadline);

    // Owned by pointer so that the destructor can end pending handlers (and with them the
    // connections) while the objects they point to still live.
    std::unique_ptr<boost::asio::io_context> io_;
    ServerSettings settings_;
    std::unique_ptr<GameServer> game_;
    std::unique_ptr<ClusterLink> cluster_;
    std::unique_ptr<WorkerPool> visionWorkers_;
    std::unique_ptr<HttpRoutes> routes_;
    std::unique_ptr<SocketServer> socket_;
    std::unique_ptr<boost::asio::steady_timer> drainTimer_;
};

}  // namespace wordsky::server
