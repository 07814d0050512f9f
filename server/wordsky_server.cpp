#include "server/wordsky_server.h"

#include <unistd.h>

#include <boost/asio/post.hpp>

#include "server/log.h"

namespace wordsky::server {

namespace {

std::string defaultNodeName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return std::string(host[0] ? host : "node") + "-" + std::to_string(::getpid());
}

}  // namespace

WordskyServer::WordskyServer(ServerSettings settings, WordCatalog words)
    : io_(std::make_unique<boost::asio::io_context>()),
      settings_(std::move(settings)),
      drainTimer_(std::make_unique<boost::asio::steady_timer>(*io_)) {
    checkSettings(settings_);
    applyDefaultPaths(settings_);
    game_ = std::make_unique<GameServer>(settings_, std::move(words), *io_);
    if (!settings_.redisUrl.empty()) {
        cluster_ = std::make_unique<ClusterLink>(
            *game_, *io_, settings_.redisUrl,
            settings_.nodeName.empty() ? defaultNodeName() : settings_.nodeName);
        game_->setCluster(cluster_.get());
    }
    visionWorkers_ = std::make_unique<WorkerPool>(settings_.visionWorkers, settings_.visionQueue);
    routes_ = std::make_unique<HttpRoutes>(
        settings_, *game_, [this] { return socket_->port(); }, *visionWorkers_);
    socket_ = std::make_unique<SocketServer>(*io_, *game_, *routes_, settings_);
}

WordskyServer::~WordskyServer() {
    // Connections hold references into the game; end them before it goes. The game's own
    // timers go before the event loop they wait on.
    io_->stop();
    game_->setCluster(nullptr);
    cluster_.reset();
    game_->closeLiveState();
    drainTimer_.reset();
    socket_->closeAcceptor();
    // A photo job posts its answer to the event loop, so the workers end before it does.
    visionWorkers_->stop();
    io_.reset();
    socket_.reset();
    routes_.reset();
    visionWorkers_.reset();
    game_.reset();
}

void WordskyServer::start() {
    socket_->start();
}

void WordskyServer::run() {
    auto guard = boost::asio::make_work_guard(*io_);
    // The guard keeps the thread alive between connections; stop() ends it.
    io_->run();
}

void WordskyServer::stop(double graceSeconds) {
    boost::asio::post(*io_, [this, graceSeconds] {
        socket_->stop();
        auto grace = std::chrono::milliseconds(static_cast<long long>(graceSeconds * 1000));
        drainThenStop(std::chrono::steady_clock::now() + grace);
    });
}

void WordskyServer::drainThenStop(std::chrono::steady_clock::time_point deadline) {
    if (socket_->idle() || std::chrono::steady_clock::now() >= deadline) {
        game_->commitBatch();
        logLine(spdlog::level::info, "stopped",
                {{"sessions_left", std::to_string(game_->sessionCount())}});
        io_->stop();
        return;
    }
    drainTimer_->expires_after(std::chrono::milliseconds(10));
    drainTimer_->async_wait(
        [this, deadline](boost::system::error_code) { drainThenStop(deadline); });
}

}  // namespace wordsky::server
