#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/store/database.h"
#include "server/task_catalog.h"

namespace wordsky::server {

/// A counter before and after a change.
struct CounterChange {
    std::int64_t before = 0;
    std::int64_t after = 0;
};

/// A target whose rewards a player has collected.
struct CollectedTarget {
    std::string targetId;
    std::string collectedAt;  ///< UTC time stamp
};

/// The players' task counters (for life and for one day) and the rewards they have collected.
/// A collection is a row keyed by player and target (or player, day and quest), so it is
/// stored once whatever arrives at once. A change belongs to the transaction of the unit of
/// work that makes it (GameServer::runGuarded).
class TaskStore {
  public:
    explicit TaskStore(Database& db) : db_(db) {}

    std::int64_t counter(std::int64_t playerId, TaskCounter counter);
    /// Adds `amount` (at least 0) to the lifetime counter.
    CounterChange addToCounter(std::int64_t playerId, TaskCounter counter, std::int64_t amount);
    /// Raises the lifetime counter to `value` when it is below; it never goes down.
    CounterChange raiseCounter(std::int64_t playerId, TaskCounter counter, std::int64_t value);

    /// The counter of the player's day `day` ("YYYY-MM-DD").
    std::int64_t dailyCounter(std::int64_t playerId, const std::string& day, TaskCounter counter);
    /// Adds `amount` to the counter of `day`; the player's counters of other days go, since
    /// only the current day's quests can be collected.
    CounterChange addToDailyCounter(std::int64_t playerId, const std::string& day,
                                    TaskCounter counter, std::int64_t amount);

    /// Records the collection of `targetId`; false (and nothing written) when it was collected
    /// before.
    bool collectTarget(std::int64_t playerId, const std::string& targetId);
    std::vector<CollectedTarget> collectedTargets(std::int64_t playerId);

    /// Records the collection of quest `questId` of `day`; false when it was collected before.
    /// The player's collections of other days go.
    bool collectQuest(std::int64_t playerId, const std::string& day, const std::string& questId);
    bool questCollected(std::int64_t playerId, const std::string& day, const std::string& questId);

  private:
    Database& db_;
};

}  // namespace wordsky::server
