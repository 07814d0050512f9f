/*
 * Moves a player's task counters and tells the connected player which targets that step crossed.
 * countTaskProgress updates the lifetime counter first and the day's counter second, announcing
 * achievements from the one and quests from the other, while raiseTaskProgress touches only the
 * lifetime counter. The announcements rest on the before and after values the store returns.
 * Without a session the counters still move, but nothing is sent.
 */
#include "server/features/task_progress.h"

#include "server/game_server.h"
#include "server/player_day.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

void announceTargets(GameServer& server, std::int64_t playerId, TaskCounter counter,
                     const CounterChange& change) {
    Session* session = server.sessionOfPlayer(playerId);
    if (!session || change.after <= change.before) return;
    for (const Achievement& a : server.taskCatalog().achievements) {
        if (a.counter != counter) continue;
        for (const AchievementTarget& t : a.targets) {
            // The range excludes before and includes after: a step from 8 to 12 announces targets
            // 10 and 12 but not 8, which was already reached. One step can announce several
            // targets.
            if (t.target <= change.before || t.target > change.after) continue;
            session->emit("completedAchivement", {{"target_order", std::to_string(t.order)},
                                                  {"now_value", std::to_string(change.after)},
                                                  {"target_value", std::to_string(t.target)},
                                                  {"target_icon", a.icon},
                                                  {"target_id", t.id},
                                                  {"target_name", textsJson(a.targetName)}});
        }
    }
}

}  // namespace

std::string playerDay(GameServer& server, std::int64_t playerId) {
    // A single clock reading serves both the offset and the date, so they agree even when the
    // offset is about to change.
    const std::int64_t now = utcNow();
    return calendarDay(now, countryUtcOffset(server.players().countryCode(playerId), now));
}

void countTaskProgress(GameServer& server, std::int64_t playerId, TaskCounter counter,
                       std::int64_t amount) {
    // Returns before either store call, so zero or a negative amount leaves both counters alone.
    if (amount <= 0) return;
    announceTargets(server, playerId, counter,
                    server.tasks().addToCounter(playerId, counter, amount));

    const CounterChange change =
        server.tasks().addToDailyCounter(playerId, playerDay(server, playerId), counter, amount);
    Session* session = server.sessionOfPlayer(playerId);
    if (!session) return;
    for (const Quest& q : server.taskCatalog().quests) {
        if (q.counter != counter || q.target <= change.before || q.target > change.after) continue;
        session->emit("completedQuest", {{"now_value", std::to_string(change.after)},
                                         {"target_value", std::to_string(q.target)},
                                         {"quest_icon", q.icon},
                                         {"quest_id", q.id},
                                         {"quest_name", textsJson(q.name)}});
    }
}

void raiseTaskProgress(GameServer& server, std::int64_t playerId, TaskCounter counter,
                       std::int64_t value) {
    announceTargets(server, playerId, counter,
                    server.tasks().raiseCounter(playerId, counter, value));
}

}  // namespace wordsky::server
