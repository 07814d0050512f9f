/*
 * Keeps each player's task progress and collected rewards in four tables, reached through prepared
 * statements on the shared Database. Lifetime counters and daily counters are rows keyed by the
 * text from taskCounterName, and a missing row reads as 0. The adding and raising methods first
 * read the old value, then upsert, and hand back both numbers. That read and that write are
 * separate statements, so the pair is exact only while one transaction encloses them. The
 * collecting methods let the table's key decide whether a reward is new.
 */
#include "server/store/task_store.h"

#include "server/store/player_store.h"

namespace wordsky::server {

std::int64_t TaskStore::counter(std::int64_t playerId, TaskCounter counter) {
    Statement s =
        db_.prepare("SELECT value FROM task_counters WHERE player_id = ?1 AND counter = ?2");
    s.bind(1, playerId).bind(2, std::string(taskCounterName(counter)));
    std::int64_t value = s.step() ? s.columnInt(0) : 0;
    return value;
}

CounterChange TaskStore::addToCounter(std::int64_t playerId, TaskCounter counter,
                                      std::int64_t amount) {
    CounterChange change;
    // The parameter `counter` hides the method of the same name, hence `this->`.
    change.before = this->counter(playerId, counter);
    Statement s = db_.prepare(
        "INSERT INTO task_counters (player_id, counter, value) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (player_id, counter) DO UPDATE SET "
        "value = task_counters.value + excluded.value");
    // Inserts `amount` for a first change, else adds it to the stored value. With 7 stored and an
    // amount of 3, the row becomes 10 and the result is {7, 10}; `after` is computed, not read
    // back.
    s.bind(1, playerId).bind(2, std::string(taskCounterName(counter))).bind(3, amount).run();
    change.after = change.before + amount;
    return change;
}

CounterChange TaskStore::raiseCounter(std::int64_t playerId, TaskCounter counter,
                                      std::int64_t value) {
    CounterChange change;
    change.before = this->counter(playerId, counter);
    // With 5 stored, a value of 3 writes nothing and gives {5, 5}, while 8 gives {5, 8}. A value
    // of 0 for a player without a row leaves the row absent.
    if (value <= change.before) {
        change.after = change.before;
        return change;
    }
    Statement s = db_.prepare(
        "INSERT INTO task_counters (player_id, counter, value) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (player_id, counter) DO UPDATE SET value = excluded.value");
    s.bind(1, playerId).bind(2, std::string(taskCounterName(counter))).bind(3, value).run();
    change.after = value;
    return change;
}

std::int64_t TaskStore::dailyCounter(std::int64_t playerId, const std::string& day,
                                     TaskCounter counter) {
    Statement s = db_.prepare(
        "SELECT value FROM daily_counters WHERE player_id = ?1 AND day = ?2 AND counter = ?3");
    s.bind(1, playerId).bind(2, day).bind(3, std::string(taskCounterName(counter)));
    std::int64_t value = s.step() ? s.columnInt(0) : 0;
    return value;
}

CounterChange TaskStore::addToDailyCounter(std::int64_t playerId, const std::string& day,
                                           TaskCounter counter, std::int64_t amount) {
    // Clears all counters of the player's other days, not just this one. `<>` matches later days
    // as well as earlier ones, so `day` has to be the player's current day.
    db_.prepare("DELETE FROM daily_counters WHERE player_id = ?1 AND day <> ?2")
        .bind(1, playerId)
        .bind(2, day)
        .run();
    CounterChange change;
    change.before = dailyCounter(playerId, day, counter);
    Statement s = db_.prepare(
        "INSERT INTO daily_counters (player_id, day, counter, value) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (player_id, day, counter) DO UPDATE SET "
        "value = daily_counters.value + excluded.value");
    s.bind(1, playerId).bind(2, day).bind(3, std::string(taskCounterName(counter)));
    s.bind(4, amount).run();
    change.after = change.before + amount;
    return change;
}

bool TaskStore::collectTarget(std::int64_t playerId, const std::string& targetId) {
    Statement s = db_.prepare(
        "INSERT INTO achievement_awards (player_id, target_id, collected_at) "
        "VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
    s.bind(1, playerId).bind(2, targetId).bind(3, PlayerStore::now()).run();
    // A new row counts as 1 change and a conflict as 0. Read this before another statement runs on
    // the connection, or it describes that one.
    return db_.changes() == 1;
}

std::vector<CollectedTarget> TaskStore::collectedTargets(std::int64_t playerId) {
    // Targets collected at the same time stamp are ordered by id, which keeps the list stable
    // between calls.
    Statement s = db_.prepare(
        "SELECT target_id, collected_at FROM achievement_awards WHERE player_id = ?1 "
        "ORDER BY collected_at, target_id");
    s.bind(1, playerId);
    std::vector<CollectedTarget> out;
    while (s.step()) out.push_back({s.columnText(0), s.columnText(1)});
    return out;
}

bool TaskStore::collectQuest(std::int64_t playerId, const std::string& day,
                             const std::string& questId) {
    db_.prepare("DELETE FROM quest_awards WHERE player_id = ?1 AND day <> ?2")
        .bind(1, playerId)
        .bind(2, day)
        .run();
    Statement s = db_.prepare(
        "INSERT INTO quest_awards (player_id, day, quest_id, collected_at) "
        "VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING");
    s.bind(1, playerId).bind(2, day).bind(3, questId).bind(4, PlayerStore::now()).run();
    // Reports the insert, not the DELETE above, because the insert ran last.
    return db_.changes() == 1;
}

bool TaskStore::questCollected(std::int64_t playerId, const std::string& day,
                               const std::string& questId) {
    Statement s = db_.prepare(
        "SELECT 1 FROM quest_awards WHERE player_id = ?1 AND day = ?2 AND quest_id = ?3");
    s.bind(1, playerId).bind(2, day).bind(3, questId);
    bool found = s.step();
    return found;
}

}  // namespace wordsky::server
