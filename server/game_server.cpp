/*
 * Turns incoming events and timers into units of work whose database writes, in-memory changes,
 * log lines and outgoing messages succeed or fail together. dispatch checks an event and hands its
 * handler to runGuarded, which joins a unit already running, adds the unit to the open batch, or
 * runs it alone. The database side is held by a Transaction or Savepoint, while journal_ holds the
 * undo steps and messages and HeldLog the log lines. Success goes in a fixed order: database
 * commit, log lines, then messages. Failure undoes the database first, then the journal, and only
 * then reports.
 */
#include "server/game_server.h"

#include <boost/asio/post.hpp>

#include "server/cluster/cluster_link.h"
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

// Returns its argument so that the migration can run inside the constructor's initializer list:
// the schema is current before players_, the first store, and those after it receive the database.
Database& migrated(Database& db) {
    migrate(db);
    return db;
}

/// Why a unit of work failed: refused (a field the handler would not take) or an error.
struct Failure {
    // Decides the log line: a refusal becomes event_refused while its session exists, anything
    // else event_failed or timer_failed.
    bool refused = false;
    std::string reason;
};

/// Runs `body`; what it threw, if anything, as a failure.
std::optional<Failure> attempt(const std::function<void()>& body) {
    // Turning every exception into a value lets the callers go on to their rollback steps. The
    // reason can be empty, because what() may be, which runInBatch allows for.
    try {
        body();
        return std::nullopt;
    } catch (const FieldError& e) {
        return Failure{true, e.message};
    } catch (const std::exception& e) {
        return Failure{false, e.what()};
    } catch (...) {
        return Failure{false, "unknown error"};
    }
}

}  // namespace

// Members are initialized in the header's declaration order, and several depend on it: settings_
// and words_ take over the parameters first, so later initializers must read the members and not
// the moved-from arguments. A randomSeed of 0 asks for a seed from the random device; any other
// value makes the sequence repeatable.
GameServer::GameServer(ServerSettings settings, WordCatalog words, boost::asio::io_context& io)
    : settings_(std::move(settings)),
      words_(std::move(words)),
      io_(io),
      db_(settings_.databasePath,
          settings_.backgroundCheckpoint ? Checkpoints::Background : Checkpoints::Inline),
      players_(migrated(db_)),
      progress_(db_),
      gifts_(db_),
      ownedCharacters_(db_),
      catalog_(loadStoreCatalog(settings_.resourcesDir, settings_.defaultCharacter)),
      random_(settings_.randomSeed != 0 ? settings_.randomSeed : std::random_device{}()),
      tasks_(db_),
      friends_(db_),
      friendRequests_(db_),
      promoCodes_(settings_.promoCodes ? *settings_.promoCodes : seededPromoCodes(words_), words_),
      pushOutbox_(db_),
      taskCatalog_{settings_.achievements ? *settings_.achievements
                                          : parseAchievements(seededAchievementsTable()),
                   settings_.quests ? *settings_.quests : parseQuests(seededQuestsTable())},
      trackingQuota_(settings_.trackingEventsPerMinute),
      singleAnswerQuota_(settings_.singleAnswersPerMinute) {
    registerAllFeatures(registry_);
    // Created last because it receives the whole server, which must be fully built by then.
    duels_ = std::make_unique<DuelHall>(*this);
}

GameServer::~GameServer() {
    // Kept work is stored rather than lost with the process's orderly end.
    commitBatch();
}

Session& GameServer::openSession(const std::string& remoteAddress, Session::EventSink sink) {
    // Ids start at 1, which leaves 0 free to mark a timer in Work::sessionId.
    std::uint64_t id = nextSessionId_++;
    auto session = std::make_unique<Session>(id, remoteAddress, std::move(sink), journal_);
    // The map owns the session through a pointer, so this reference survives changes to the map
    // and lasts until the session is closed.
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
    // Must come before the session is moved or erased below, since both this call and the log line
    // still read it.
    if (gone && cluster_) cluster_->playerGone(*it->second, *gone);
    logLine(spdlog::level::info, "session_close",
            {{"session", std::to_string(sessionId)}, {"player", playerText(*it->second)}});
    // Undo steps of waiting units may refer to this session, so an open batch keeps it alive until
    // the batch itself ends.
    if (batch_) batch_->closed.push_back(std::move(it->second));
    sessions_.erase(it);
    if (gone && duels_) {
        // Runs after the erase, so the duel code already finds no connection for this player.
        // Should the work fail, its log line shows "-" for the player for the same reason.
        runGuarded({"connection_lost", sessionId}, [&] { duels_->connectionLost(*gone); });
    }
}

void GameServer::closeLiveState() {
    // The undo steps of a waiting batch may point into the duels.
    commitBatch();
    duels_.reset();
}

// Keeps one connection per player and one player per connection. If session 5 holds player 10 and
// logs in as 20, the entry for 10 goes; if 20 was on session 3, session 3 loses its player; then
// 20 points to 5.
void GameServer::bindPlayer(Session& session, std::int64_t playerId) {
    if (auto previous = session.playerId(); previous && *previous != playerId) {
        auto bound = sessionByPlayer_.find(*previous);
        // The old player may have moved to another connection since; that newer binding must stay.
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
    if (cluster_) {
        // Waits for the commit so that a login that rolls back is not announced. The session is
        // looked up again by id because it may have closed while the batch waited.
        afterCommit([this, id = session.id(), playerId] {
            if (Session* bound = this->session(id)) cluster_->playerBound(*bound, playerId);
        });
    }
}

void GameServer::setSessionOfPlayer(std::int64_t playerId, std::optional<std::uint64_t> sessionId) {
    auto it = sessionByPlayer_.find(playerId);
    std::optional<std::uint64_t> old;
    if (it != sessionByPlayer_.end()) old = it->second;
    // The undo step captures the old value and the player id rather than the iterator, which the
    // erase below would invalidate. Undo steps run newest first, so several changes to one player
    // in a unit unwind to the first value.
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

// Resolving the id in a second lookup means an entry that names a closed session yields nullptr,
// not a dangling pointer.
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
    // Placed after the checks, so only a known, well-formed and permitted event is forwarded. When
    // forward returns true, the handler does not run here.
    if (cluster_ && cluster_->forward(*session, name, data)) return;
    Work work{name, sessionId, {}, {}};
    // The failure reply is built from the payload before the handler runs, and logFailure sends it
    // if the work fails without being refused.
    if (entry->failureAnswer)
        std::tie(work.failureReply, work.failureData) = entry->failureAnswer(data);
    runGuarded(work, [&] {
        EventContext context{*this, *session, name, data};
        entry->handler(context);
    });
}

bool GameServer::runGuarded(const Work& what, const std::function<void()>& work) {
    // A nested call has no transaction or catch of its own: an exception passes through to the
    // outer unit and undoes all of it. True here means only that the work returned normally.
    if (journal_.open()) {
        work();
        return true;
    }
    if (batching()) return runInBatch(what, work);
    // A batch left over from a loop that has stopped goes first, in its own commit.
    commitBatch();
    return runAlone(what, work);
}

// Batching needs the running loop, because the commit that ends a batch is posted to it. A
// unitsPerCommit of 1 turns batching off.
bool GameServer::batching() const {
    return settings_.unitsPerCommit > 1 && io_.get_executor().running_in_this_thread();
}

bool GameServer::runAlone(const Work& what, const std::function<void()>& work) {
    std::optional<Failure> failure;
    {
        HeldLog held;
        journal_.begin();
        // The commit is inside attempt, so a failing commit counts as a failure of the unit. The
        // held log lines are released only after it succeeds.
        failure = attempt([&] {
            Transaction tx(db_);
            work();
            tx.commit();
            held.release();
        });
    }
    if (!failure) {
        try {
            journal_.commit();
        } catch (const std::exception& e) {
            // Stored and committed; only a message could not be handed to its connection.
            logLine(spdlog::level::err, "send_failed", {{"work", what.name}, {"error", e.what()}});
        }
        // Still true after a failed send: the writes are stored and can no longer be undone.
        return true;
    }
    // The transaction has rolled back with `tx`; the rest of the unit goes with it.
    journal_.rollback();
    logFailure(what, failure->refused, failure->reason);
    return false;
}

bool GameServer::runInBatch(const Work& what, const std::function<void()>& work) {
    if (!batch_) {
        try {
            batch_ = std::make_shared<Batch>(db_);
        } catch (const std::exception& e) {
            // The transaction could not be opened, so the work has not run and batch_ stays empty;
            // the next unit tries again.
            logFailure(what, false, e.what());
            return false;
        }
        // Behind every handler already queued: the events read in this turn join the batch.
        boost::asio::post(io_, [this, batch = std::weak_ptr<Batch>(batch_)] {
            // The batch may have filled up and been committed before this runs, and another
            // opened. Comparing the pointers keeps this step from committing the newer batch,
            // which has a posted step of its own.
            if (auto open = batch.lock(); open && open == batch_) commitBatch();
        });
    }
    // Separates two outcomes: a failure alone undoes this unit, while lost means the shared
    // transaction is gone and every unit in the batch with it.
    bool lost = false;
    std::optional<Failure> failure;
    {
        HeldLog held;
        journal_.begin();
        std::optional<Savepoint> unit;
        failure = attempt([&] {
            // Opened inside attempt, so a savepoint that cannot be created is an ordinary failure;
            // unit is then empty and the rollback below is skipped.
            unit.emplace(db_);
            work();
            unit->release();
        });
        if (failure && unit) {
            try {
                lost = !unit->rollback();
            } catch (const std::exception&) {
                lost = true;
            }
        }
        // After some errors (a full disk) SQLite ends the whole transaction by itself, even
        // when the handler caught the error: the batch's earlier units are gone with it.
        if (!db_.inTransaction()) lost = true;
        if (!failure && !lost) {
            journal_.keepUnit();
            // The lines move to the batch because the unit is not yet durable; commitBatch writes
            // them after the commit.
            HeldLog::Lines lines = held.take();
            for (auto& line : lines) batch_->lines.push_back(std::move(line));
            batch_->units.push_back(what);
        }
    }
    const bool kept = !failure;
    if (kept && !lost) {
        // With unitsPerCommit at 32, the 32nd kept unit commits the batch at once instead of
        // waiting for the posted step.
        if (batch_->units.size() >= settings_.unitsPerCommit) commitBatch();
        return true;
    }
    // Undoes this unit's in-memory changes and closes it before logFailure, whose reply to the
    // client must not be held in a unit.
    journal_.rollbackUnit();
    if (failure) logFailure(what, failure->refused, failure->reason);
    if (lost) {
        std::shared_ptr<Batch> batch = std::move(batch_);
        // A unit whose handler swallowed the error has had no failure line yet, so it joins the
        // list; a failed one was logged just above. Three earlier units plus such a fourth give
        // four lines.
        if (kept) batch->units.push_back(what);
        failBatch(*batch, "the transaction was rolled back: " + (failure && !failure->reason.empty()
                                                                     ? failure->reason
                                                                     : std::string("an error")));
    }
    return false;
}

void GameServer::commitBatch() {
    // An open journal means a unit is still running, and committing now would split it.
    if (!batch_ || journal_.open()) return;
    // Closed first: the messages handed over below may start the next batch.
    std::shared_ptr<Batch> batch = std::move(batch_);
    try {
        batch->tx->commit();
    } catch (const std::exception& e) {
        // Nothing has been sent at this point, so each unit can still be undone and reported as
        // failed.
        return failBatch(*batch, e.what());
    }
    HeldLog::write(batch->lines);
    try {
        journal_.commit();
    } catch (const std::exception& e) {
        logLine(spdlog::level::err, "send_failed", {{"work", "batch"}, {"error", e.what()}});
    }
}

void GameServer::failBatch(Batch& batch, const std::string& reason) {
    // The order matters: database, then memory, then the reports, so the failure replies go out
    // after the state is restored. Passing false for refused gives each unit its failure line and
    // its failureReply, if it has one.
    batch.tx.reset();  // rolled back (if SQLite has not done so already)
    journal_.rollback();
    for (const Work& unit : batch.units) logFailure(unit, false, reason);
}

void GameServer::logFailure(const Work& what, bool refused, const std::string& reason) {
    if (what.sessionId == 0) {
        logLine(spdlog::level::err, "timer_failed", {{"timer", what.name}, {"error", reason}});
        return;
    }
    Session* session = this->session(what.sessionId);
    // A refusal ends here without the failureReply. If the session is already gone, it is logged
    // as event_failed instead.
    if (refused && session) return refuse(*session, what.name, reason);
    logLine(spdlog::level::err, "event_failed",
            {{"session", std::to_string(what.sessionId)},
             {"player", session ? playerText(*session) : std::string("-")},
             {"event", what.name},
             {"error", reason}});
    // Outside every unit, so it leaves at once: nothing of the work was kept to wait for.
    if (session && !what.failureReply.empty()) session->emit(what.failureReply, what.failureData);
}

}  // namespace wordsky::server
