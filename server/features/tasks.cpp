// Achievements and daily quests: the lists with the player's progress and the collection of
// their rewards.
#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/features/task_progress.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

/// Longer than any id of the settings (32); a longer text is no id and is refused unread.
constexpr std::size_t kMaxTaskIdBytes = 64;

// Any kind other than Tp is written as "ruby". grant splits the kinds the same way, so a new
// RewardKind needs its own branch in both, or it would be shown and paid as rubies.
json rewardList(const std::vector<TaskReward>& rewards) {
    json list = json::array();
    for (const TaskReward& r : rewards) {
        list.push_back({{"type", r.kind == RewardKind::Tp ? "tp" : "ruby"}, {"value", r.value}});
    }
    return list;
}

void grant(GameServer& server, std::int64_t playerId, const std::vector<TaskReward>& rewards) {
    for (const TaskReward& r : rewards) {
        if (r.kind == RewardKind::Tp) {
            server.players().addTp(playerId, r.value);
        } else {
            server.players().addRuby(playerId, r.value);
        }
    }
}

// Builds the whole achievement list for one player. The collected rows are read once and then
// matched to the targets in memory, which spares a store query for each target.
void onAchievements(EventContext& ctx) {
    const std::int64_t id = *ctx.session.playerId();
    TaskStore& tasks = ctx.server.tasks();
    json collected = json::array();
    for (const CollectedTarget& c : tasks.collectedTargets(id)) {
        collected.push_back({{"target_id", c.targetId}, {"date", c.collectedAt}});
    }
    json list = json::array();
    for (const Achievement& a : ctx.server.taskCatalog().achievements) {
        json targets = json::array();
        json mine = json::array();
        for (const AchievementTarget& t : a.targets) {
            targets.push_back({{"id", t.id},
                               {"order", t.order},
                               {"target", t.target},
                               {"awards", rewardList(t.rewards)}});
            for (const json& c : collected) {
                // Matched by target id, so a collected row whose target is not in the catalogue
                // appears nowhere in the reply.
                if (c["target_id"] == t.id) mine.push_back(c);
            }
        }
        list.push_back({{"id", a.id},
                        {"name", textsJson(a.name)},
                        {"target_name", textsJson(a.targetName)},
                        {"description", textsJson(a.description)},
                        {"icon", a.icon},
                        {"targets", targets},
                        {"now_value", tasks.counter(id, a.counter)},
                        {"collected_awards", mine}});
    }
    ctx.session.emit("takeAchivements", {{"achivements", list}});
}

// Pays the rewards of one target if the three tests below pass in order. collectTarget writes the
// collection, so it must stay last: an unknown target or one not yet reached then leaves no row
// behind. With a target of 10, a counter at 9 stops at the comparison, while 10 goes on to
// collect.
void onCollectAward(EventContext& ctx) {
    const std::string targetId = requireText(ctx.data, "target_id", kMaxTaskIdBytes);
    const std::int64_t id = *ctx.session.playerId();
    auto found = ctx.server.taskCatalog().findTarget(targetId);
    // Only a reached target pays, and only once: the collection row is the proof.
    bool granted =
        found &&
        ctx.server.tasks().counter(id, found->achievement->counter) >= found->target->target &&
        ctx.server.tasks().collectTarget(id, targetId);
    if (granted) grant(ctx.server, id, found->target->rewards);
    // An unknown target, one not yet reached and one already collected all get the same status of
    // false, so the client cannot tell them apart.
    ctx.session.emit("collectAwardResponse", {{"status", granted}});
    // Refusals are answered, not logged: a client may repeat them at will.
    if (granted) {
        logLine(spdlog::level::info, "award_collected",
                {{"player", std::to_string(id)}, {"target", targetId}});
    }
}

void onQuests(EventContext& ctx) {
    const std::int64_t id = *ctx.session.playerId();
    // The day is worked out once for the whole list, so every quest's progress and collected mark
    // belong to the same day even if midnight passes during the loop.
    const std::string day = playerDay(ctx.server, id);
    TaskStore& tasks = ctx.server.tasks();
    json list = json::array();
    for (const Quest& q : ctx.server.taskCatalog().quests) {
        std::int64_t now = tasks.dailyCounter(id, day, q.counter);
        // completed and collected_award are independent flags: with 5 of 5 done and the reward not
        // yet fetched, the first is true and the second false.
        list.push_back({{"id", q.id},
                        {"name", textsJson(q.name)},
                        {"icon", q.icon},
                        {"target_value", q.target},
                        {"now_value", now},
                        {"completed", now >= q.target},
                        {"collected_award", tasks.questCollected(id, day, q.id)},
                        {"awards", rewardList(q.rewards)}});
    }
    ctx.session.emit("takeQuests", {{"quests", list}});
}

// Follows the same order as onCollectAward, but both the counter and the collection are keyed by
// day. A quest can therefore pay again on another day, and a reward left uncollected at midnight
// is measured against the new day's counter.
void onCollectQuestAward(EventContext& ctx) {
    const std::string questId = requireText(ctx.data, "quest_id", kMaxTaskIdBytes);
    const std::int64_t id = *ctx.session.playerId();
    const Quest* quest = ctx.server.taskCatalog().findQuest(questId);
    const std::string day = playerDay(ctx.server, id);
    bool granted = quest &&
                   ctx.server.tasks().dailyCounter(id, day, quest->counter) >= quest->target &&
                   ctx.server.tasks().collectQuest(id, day, questId);
    if (granted) grant(ctx.server, id, quest->rewards);
    ctx.session.emit("collectQuestAwardResponse", {{"status", granted}});
    if (granted) {
        // The day is logged too, since the same quest id can be paid on different days.
        logLine(spdlog::level::info, "quest_award_collected",
                {{"player", std::to_string(id)}, {"quest", questId}, {"day", day}});
    }
}

}  // namespace

void registerTaskEvents(EventRegistry& registry) {
    registry.add("getAchivements", Access::LoggedIn, onAchievements);
    // The reply's failure form: the reward stays to collect and the list is asked for again.
    const auto notCollected = [](const char* reply) {
        // The returned function outlives this call, so it captures reply by value. Only the
        // pointer is copied, so callers must pass text that lives as long as the registry, as the
        // string literals below do.
        return [reply](const nlohmann::json&) {
            return std::pair{std::string(reply), nlohmann::json{{"status", false}}};
        };
    };
    registry.add("collectAward", Access::LoggedIn, onCollectAward,
                 notCollected("collectAwardResponse"));
    registry.add("getQuests", Access::LoggedIn, onQuests);
    // The reply name given to notCollected must match the one the handler emits, so that the
    // client receives a failure under the event it is waiting for.
    registry.add("collectQuestAward", Access::LoggedIn, onCollectQuestAward,
                 notCollected("collectQuestAwardResponse"));
}

}  // namespace wordsky::server
