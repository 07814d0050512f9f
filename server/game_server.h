#pragma once

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "server/event_registry.h"
#include "server/journal.h"
#include "server/log.h"
#include "server/minute_quota.h"
#include "server/promo_codes.h"
#include "server/session.h"
#include "server/settings.h"
#include "server/store/character_store.h"
#include "server/store/database.h"
#include "server/store/friend_request_store.h"
#include "server/store/friend_store.h"
#include "server/store/gift_store.h"
#include "server/store/player_store.h"
#include "server/store/progress_store.h"
#include "server/store/push_outbox.h"
#include "server/store/task_store.h"
#include "server/store_catalog.h"
#include "server/task_catalog.h"
#include "server/word_catalog.h"

namespace wordsky::server {

class ClusterLink;
class DuelHall;

/// The game itself, independent of the wire: sessions, the event table and the stores. The
/// transport hands it decoded events; it answers through each session's sink. Every call must
/// come from the one thread that runs `io` (timers of features run there too).
///
/// Every event and every timer runs as one guarded unit of work (runGuarded): its writes commit
/// before any of its replies or pushes leave, so an answered write survives a crash and a write
/// that failed is never answered. The units of one turn of the event loop share one transaction
/// (a batch), each in a savepoint of its own, so that one sync of the disk serves them all: a
/// unit that fails is undone alone, and the replies of the others leave once the batch commits.
class GameServer {
  public:
    /// Opens (and migrates) the database of `settings`, reads the store catalog of its resources
    /// folder and registers every feature's events. Throws std::runtime_error when the database
    /// cannot be opened, a promotion code unlocks content that `words` does not hold, or the
    /// catalog cannot be read or lacks the default character.
    GameServer(ServerSettings settings, WordCatalog words, boost::asio::io_context& io);
    ~GameServer();

    /// A new connection from `remoteAddress`; events to it go through `sink`.
    Session& openSession(const std::string& remoteAddress, Session::EventSink sink);
    /// The connection ended; its player (if any) is no longer known on it, and a duel it plays
    /// learns that it has gone (one unit of work).
    void closeSession(std::uint64_t sessionId);

    /// Ends the live state of the features (queue, duels, invitations and their timers) without
    /// a word to anyone; for the end of the process, before the event loop goes.
    void closeLiveState();

    /// Runs the handler of one received event through runGuarded. Never throws: an unknown
    /// event, an event before login, a payload that is not an object or a bad field is refused
    /// with one log line and no effect.
    void dispatch(std::uint64_t sessionId, const std::string& name, const nlohmann::json& data);

    /// What a unit of work is, for its log line.
    struct Work {
        std::string name;             ///< the event or the timer
        std::uint64_t sessionId = 0;  ///< the connection of an event; 0 for a timer
        /// What the connection is told when the work fails (not when it is refused); none
        /// when the name is empty.
        std::string failureReply;
        nlohmann::json failureData;
    };

    /// Runs `work` as one unit: its writes in one transaction; the messages it sends through
    /// sessions held until that transaction commits; the in-memory changes it makes through
    /// sessions and bindPlayer undone if it rolls back; its log lines written after the commit.
    /// A FieldError, any other exception or a failed commit rolls everything back and writes one
    /// line (event_refused, event_failed or timer_failed). Never throws; called from inside a
    /// unit, `work` simply joins that unit.
    ///
    /// Called while the event loop runs (and `units_per_commit` is above 1), the unit joins the
    /// batch of this turn of the loop, in a savepoint: a unit that fails rolls back to its
    /// savepoint and undoes only its own changes; the batch commits at the end of the turn
    /// (commitBatch, posted when the batch opens) or once it holds `units_per_commit` units, and
    /// only then do the messages of its units leave. A batch whose commit fails loses every unit
    /// in it, each with its failure line, and none is answered. Called outside the loop (start-up,
    /// tests), the unit commits at once. Returns true when the unit's work was kept: committed,
    /// or waiting in the batch for its commit.
    bool runGuarded(const Work& what, const std::function<void()>& work);

    /// Commits the batch of units of work waiting for their commit, then hands their messages
    /// over; nothing when no batch is open. Runs at the end of each turn of the loop by itself;
    /// the server calls it before it stops.
    void commitBatch();

    /// Inside a unit of work: `undo` puts back a change of a feature's in-memory state if the
    /// unit rolls back (newest first). Nothing is kept outside a unit.
    void onRollback(std::function<void()> undo) { journal_.onRollback(std::move(undo)); }
    /// Inside a unit of work: `step` runs once the unit has committed, after its messages are
    /// handed over; it is dropped if the unit rolls back. Runs at once outside a unit.
    void afterCommit(std::function<void()> step) { journal_.afterCommit(std::move(step)); }

    /// Ties `playerId` to `session`; another connection that had the same player loses it.
    /// Undone with the unit of work that does it.
    void bindPlayer(Session& session, std::int64_t playerId);

    /// The connection on which `playerId` is logged in, or nullptr.
    Session* sessionOfPlayer(std::int64_t playerId);
    Session* session(std::uint64_t sessionId);
    std::size_t sessionCount() const { return sessions_.size(); }

    const ServerSettings& settings() const { return settings_; }
    const WordCatalog& words() const { return words_; }
    PlayerStore& players() { return players_; }
    ProgressStore& progress() { return progress_; }
    GiftStore& gifts() { return gifts_; }
    CharacterStore& ownedCharacters() { return ownedCharacters_; }
    /// The characters and eggs on sale, with their prices.
    const StoreCatalog& catalog() const { return catalog_; }
    /// The one source of chance of the game's rules (the contents of eggs).
    std::mt19937_64& random() { return random_; }
    TaskStore& tasks() { return tasks_; }
    FriendStore& friends() { return friends_; }
    FriendRequestStore& friendRequests() { return friendRequests_; }
    /// The achievements and daily quests of the settings (or the seeded ones).
    const TaskCatalog& taskCatalog() const { return taskCatalog_; }
    /// The promotion codes of the settings (or the seeded ones), checked against the words.
    const PromoCodeTable& promoCodes() const { return promoCodes_; }
    /// The store itself, for work that runs outside the units (start-up).
    Database& database() { return db_; }
    PushOutbox& pushOutbox() { return pushOutbox_; }
    /// The matchmaking queue, the invitations and the running duels.
    DuelHall& duels() { return *duels_; }
    boost::asio::io_context& io() { return io_; }
    /// The live state shared with other nodes (nullptr: this node keeps it all in memory).
    ClusterLink* cluster() { return cluster_; }
    void setCluster(ClusterLink* cluster) { cluster_ = cluster; }

    /// The event table (features add to it at construction; tests read it).
    const EventRegistry& events() const { return registry_; }

    /// The "playerEvent"s each player may still store this minute.
    MinuteQuota& trackingQuota() { return trackingQuota_; }
    /// The single-player answers each player may still send this minute.
    MinuteQuota& singleAnswerQuota() { return singleAnswerQuota_; }

  private:
    /// The units of work of one turn of the loop, in one transaction.
    struct Batch {
        explicit Batch(Database& db) { tx.emplace(db); }
        std::optional<Transaction> tx;
        std::vector<Work> units;  ///< the kept units, for their lines if the commit fails
        HeldLog::Lines lines;     ///< the kept units' log lines, written after the commit
        /// Sessions closed while the batch was open: the undo steps of its units may still
        /// touch them.
        std::vector<std::unique_ptr<Session>> closed;
    };

    /// Sets or (with nullopt) removes the connection of `playerId`, undoably.
    void setSessionOfPlayer(std::int64_t playerId, std::optional<std::uint64_t> sessionId);
    void logFailure(const Work& what, bool refused, const std::string& reason);
    /// True when a unit starting now joins a batch.
    bool batching() const;
    /// runGuarded for a unit in a transaction of its own, and for one in the batch.
    bool runAlone(const Work& what, const std::function<void()>& work);
    bool runInBatch(const Work& what, const std::function<void()>& work);
    /// The batch's transaction is lost: undoes every unit in it, each with its failure line.
    void failBatch(Batch& batch, const std::string& reason);

    ServerSettings settings_;
    WordCatalog words_;
    boost::asio::io_context& io_;
    Database db_;
    PlayerStore players_;
    ProgressStore progress_;
    GiftStore gifts_;
    CharacterStore ownedCharacters_;
    StoreCatalog catalog_;
    std::mt19937_64 random_;
    TaskStore tasks_;
    FriendStore friends_;
    FriendRequestStore friendRequests_;
    PromoCodeTable promoCodes_;
    PushOutbox pushOutbox_;
    TaskCatalog taskCatalog_;
    EventRegistry registry_;
    Journal journal_;
    MinuteQuota trackingQuota_;
    MinuteQuota singleAnswerQuota_;
    std::map<std::uint64_t, std::unique_ptr<Session>> sessions_;
    std::map<std::int64_t, std::uint64_t> sessionByPlayer_;
    std::uint64_t nextSessionId_ = 1;
    ClusterLink* cluster_ = nullptr;
    /// The open batch, if any (shared with the posted commit, which checks it is still the one).
    std::shared_ptr<Batch> batch_;
    // Last: its timers and units of work use everything above.
    std::unique_ptr<DuelHall> duels_;
};

}  // namespace wordsky::server
