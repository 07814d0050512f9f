#pragma once

#include <cstdint>
#include <string>

#include "server/task_catalog.h"

namespace wordsky::server {

class GameServer;

/// The player's current day ("YYYY-MM-DD"), which the daily quests belong to: the calendar day
/// in the time zone of the player's country (countryUtcOffset), so the quests renew at the
/// player's midnight.
std::string playerDay(GameServer& server, std::int64_t playerId);

/// Counts `amount` (at least 1) more of `counter` for `playerId`, in the lifetime counter of the
/// achievements and in the counter of the player's day. Every target and quest it reaches is
/// announced to the player's connection, if any, once the running unit of work commits:
/// "completedAchivement" and "completedQuest", with the names in every language.
void countTaskProgress(GameServer& server, std::int64_t playerId, TaskCounter counter,
                       std::int64_t amount = 1);

/// Raises the lifetime counter `counter` to `value` (it never goes down), with the same
/// announcements; for the counters that are a high-water mark (friends at once).
void raiseTaskProgress(GameServer& server, std::int64_t playerId, TaskCounter counter,
                       std::int64_t value);

}  // namespace wordsky::server
