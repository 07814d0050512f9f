#include "server/game_server.h"

#include "server/duel/duel_hall.h"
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

void refuse(Session& session, const std::string& name, const std::string& reason) {
    session.refusals().log(spdlog::level::warn, "event_refused",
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
      progress_(db_),
      gifts_(db_),
      promoCodes_(settings_.promoCodes ? *settings_.promoCodes : seededPromoCodes(words_), words_),
      friends_(db_),
      pushOutbox_(db_),
      trackingQuota_(settings_.trackingEventsPerMinute) {
    registerAllFeatures(registry_);
    duels_ = std::make_unique<DuelHall>(*this);
}

GameServer::~GameServer() = default;

Session& GameServer::openSession(const std::string& remoteAddress, Session::EventSink sink) {
    std::uint64_t id = nextSessionId_++;
    auto session = std::make_unique<Session>(id, remoteAddress, std::move(sink), journal_);
    Session& ref = *session;
    sessions_.emplace(id, std::move(session));
    logLine(spdlog::level::info, "session_open",
            {{"session", std::to_string(id)}, {"remote", remoteAddress}});
    return ref;
}

void GameServer::closeSession(std::uint64_t sessionId) {
    auto it = sessions_.find(sessionId);
    if (it == sessions_.end()) return;
    std::optional<std::int64_t> gone;
    if (auto player = it->second->playerId()) {
        auto bound = sessionByPlayer_.find(*player);
        // A player who has moved to another connection has not gone.
        if (bound != sessionByPlayer_.end() && bound->second == sessionId) {
            sessionByPlayer_.erase(bound);
            gone = player;
        }
    }
    logLine(spdlog::level::info, "session_close",
            {{"session", std::to_string(sessionId)}, {"player", playerText(*it->second)}});
    sessions_.erase(it);
    if (gone && duels_) {
        runGuarded({"connection_lost", sessionId}, [&] { duels_->connectionLost(*gone); });
    }
}

void GameServer::closeLiveState() {
    duels_.reset();
}

void GameServer::bindPlayer(Session& session, std::int64_t playerId) {
    if (auto previous = session.playerId(); previous && *previous != playerId) {
        auto bound = sessionByPlayer_.find(*previous);
        if (bound != sessionByPlayer_.end() && bound->second == session.id()) {
            setSessionOfPlayer(*previous, std::nullopt);
        }
    }
    auto other = sessionByPlayer_.find(playerId);
    if (other != sessionByPlayer_.end() && other->second != session.id()) {
        if (Session* old = this->session(other->second)) old->clearPlayer();
    }
    setSessionOfPlayer(playerId, session.id());
    session.setPlayer(playerId);
}

void GameServer::setSessionOfPlayer(std::int64_t playerId, std::optional<std::uint64_t> sessionId) {
    auto it = sessionByPlayer_.find(playerId);
    std::optional<std::uint64_t> old;
    if (it != sessionByPlayer_.end()) old = it->second;
    journal_.onRollback([this, playerId, old] {
        if (old) {
            sessionByPlayer_[playerId] = *old;
        } else {
            sessionByPlayer_.erase(playerId);
        }
    });
    if (sessionId) {
        sessionByPlayer_[playerId] = *sessionId;
    } else if (it != sessionByPlayer_.end()) {
        sessionByPlayer_.erase(it);
    }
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
    runGuarded({name, sessionId}, [&] {
        EventContext context{*this, *session, name, data};
        entry->handler(context);
    });
}

bool GameServer::runGuarded(const Work& what, const std::function<void()>& work) {
    if (journal_.open()) {
        work();
        return true;
    }
    bool committed = false;
    bool refused = false;
    std::string reason;
    {
        HeldLog held;
        journal_.begin();
        try {
            Transaction tx(db_);
            work();
            tx.commit();
            committed = true;
            held.release();
        } catch (const FieldError& e) {
            refused = true;
            reason = e.message;
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
            reason = "unknown error";
        }
    }
    if (committed) {
        try {
            journal_.commit();
        } catch (const std::exception& e) {
            // Stored and committed; only a message could not be handed to its connection.
            logLine(spdlog::level::err, "send_failed", {{"work", what.name}, {"error", e.what()}});
        }
        return true;
    }
    // The transaction has rolled back with `tx`; the rest of the unit goes with it.
    journal_.rollback();
    logFailure(what, refused, reason);
    return false;
}

void GameServer::logFailure(const Work& what, bool refused, const std::string& reason) {
    if (what.sessionId == 0) {
        logLine(spdlog::level::err, "timer_failed", {{"timer", what.name}, {"error", reason}});
        return;
    }
    Session* session = this->session(what.sessionId);
    if (refused && session) return refuse(*session, what.name, reason);
    logLine(spdlog::level::err, "event_failed",
            {{"session", std::to_string(what.sessionId)},
             {"player", session ? playerText(*session) : std::string("-")},
             {"event", what.name},
             {"error", reason}});
}

}  // namespace wordsky::server
