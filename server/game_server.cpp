#include "server/game_server.h"

#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/log.h"
#include "server/store/schema.h"

namespace wordsky::server {

namespace {

std::string playerText(const Session& session) {
    auto id = session.playerId();
    return id ? std::to_string(*id) : std::string("-");
}

void refuse(const Session& session, const std::string& name, const std::string& reason) {
    logLine(spdlog::level::warn, "event_refused",
            {{"session", std::to_string(session.id())},
             {"player", playerText(session)},
             {"event", name},
             {"reason", reason}});
}

Database& migrated(Database& db) {
    migrate(db);
    return db;
}

}  // namespace

GameServer::GameServer(ServerSettings settings, WordCatalog words, boost::asio::io_context& io)
    : settings_(std::move(settings)),
      words_(std::move(words)),
      io_(io),
      db_(settings_.databasePath),
      players_(migrated(db_)),
      progress_(db_) {
    registerAllFeatures(registry_);
}

GameServer::~GameServer() = default;

Session& GameServer::openSession(const std::string& remoteAddress, Session::EventSink sink) {
    std::uint64_t id = nextSessionId_++;
    auto session = std::make_unique<Session>(id, remoteAddress, std::move(sink));
    Session& ref = *session;
    sessions_.emplace(id, std::move(session));
    logLine(spdlog::level::info, "session_open",
            {{"session", std::to_string(id)}, {"remote", remoteAddress}});
    return ref;
}

void GameServer::closeSession(std::uint64_t sessionId) {
    auto it = sessions_.find(sessionId);
    if (it == sessions_.end()) return;
    if (auto player = it->second->playerId()) {
        auto bound = sessionByPlayer_.find(*player);
        if (bound != sessionByPlayer_.end() && bound->second == sessionId) {
            sessionByPlayer_.erase(bound);
        }
    }
    logLine(spdlog::level::info, "session_close",
            {{"session", std::to_string(sessionId)}, {"player", playerText(*it->second)}});
    sessions_.erase(it);
}

void GameServer::bindPlayer(Session& session, std::int64_t playerId) {
    if (auto previous = session.playerId(); previous && *previous != playerId) {
        auto bound = sessionByPlayer_.find(*previous);
        if (bound != sessionByPlayer_.end() && bound->second == session.id()) {
            sessionByPlayer_.erase(bound);
        }
    }
    auto other = sessionByPlayer_.find(playerId);
    if (other != sessionByPlayer_.end() && other->second != session.id()) {
        if (Session* old = this->session(other->second)) old->clearPlayer();
    }
    sessionByPlayer_[playerId] = session.id();
    session.setPlayer(playerId);
}

Session* GameServer::sessionOfPlayer(std::int64_t playerId) {
    auto it = sessionByPlayer_.find(playerId);
    return it == sessionByPlayer_.end() ? nullptr : session(it->second);
}

Session* GameServer::session(std::uint64_t sessionId) {
    auto it = sessions_.find(sessionId);
    return it == sessions_.end() ? nullptr : it->second.get();
}

void GameServer::dispatch(std::uint64_t sessionId, const std::string& name,
                          const nlohmann::json& data) {
    Session* session = this->session(sessionId);
    if (!session) return;
    const EventRegistry::Entry* entry = registry_.find(name);
    if (!entry) return refuse(*session, name, "unknown event");
    if (!data.is_object()) return refuse(*session, name, "payload is not an object");
    if (entry->access == Access::LoggedIn && !session->playerId()) {
        return refuse(*session, name, "not logged in");
    }
    EventContext context{*this, *session, name, data};
    try {
        Transaction tx(db_);
        entry->handler(context);
        tx.commit();
    } catch (const FieldError& e) {
        refuse(*session, name, e.message);
    } catch (const std::exception& e) {
        logLine(spdlog::level::err, "event_failed",
                {{"session", std::to_string(sessionId)}, {"event", name}, {"error", e.what()}});
    }
}

}  // namespace wordsky::server
