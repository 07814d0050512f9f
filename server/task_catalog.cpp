/*
 * Turns the settings' achievement and quest tables into typed lists, and looks entries up by id.
 * parseAchievements and parseQuests walk a JSON list and pass each field to a reader that checks
 * it and returns its value. The first broken rule ends the whole parse through fail(), so a caller
 * gets a complete list or an exception. The counter names defined here also serve as keys in the
 * stored counter tables, which ties settings, code and saved rows together.
 */
#include "server/task_catalog.h"

#include <set>
#include <stdexcept>

#include "server/gift.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

// The messages in nameField and textsField spell out 32 and 256 as text, so a changed limit needs
// its message changed too.
constexpr std::size_t kMaxIdLength = 32;
/// One text of a task, in bytes; the frame limit of the client bounds a whole list.
constexpr std::size_t kMaxTextBytes = 256;
/// The client has a mask picture for each place of a ladder up to this many.
constexpr std::size_t kMaxLadderLength = 8;
/// A counter never reaches this; a target above it could never be reached.
constexpr std::int64_t kMaxTarget = 1'000'000'000;

// Where a message points: the settings table and the entry's place in it, counted from 0. `table`
// is not owned; the parsers pass string literals.
struct Entry {
    const char* table;
    std::size_t index;
};

// Being [[noreturn]], it ends the caller's path, so the field readers go on to use their iterator
// without an else branch.
[[noreturn]] void fail(const Entry& at, const std::string& what) {
    throw std::runtime_error("settings: \"" + std::string(at.table) + "\" entry " +
                             std::to_string(at.index) + ": " + what);
}

// Refuses a misspelled key instead of ignoring it. Absent keys are not noticed here; the reader of
// each field reports those.
void onlyKeys(const json& object, std::initializer_list<const char*> keys, const Entry& at) {
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) fail(at, "unknown key \"" + key + "\"");
    }
}

/// Ids and icon names reach the client's resource paths and the players' requests; a plain
/// alphabet keeps them what they look like.
std::string nameField(const json& entry, const char* key, const Entry& at) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) fail(at, std::string("no text \"") + key + "\"");
    const std::string& text = it->get_ref<const std::string&>();
    // Length is tested in bytes and the letters by plain ASCII ranges, so a letter such as "é"
    // fails whatever the locale.
    bool plain = !text.empty() && text.size() <= kMaxIdLength;
    for (char c : text) {
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_');
    }
    if (!plain) {
        fail(at, std::string("\"") + key + "\" must have 1 to 32 letters, digits, '-' or '_'");
    }
    return text;
}

LocalizedText textsField(const json& entry, const char* key, const Entry& at) {
    auto it = entry.find(key);
    // The count must match exactly, because a text's position is its language index. A missing
    // text would shift the later languages by one.
    if (it == entry.end() || !it->is_array() || it->size() != kLanguageCount) {
        fail(at, std::string("\"") + key + "\" must be a list of " +
                     std::to_string(kLanguageCount) + " texts, one per language");
    }
    LocalizedText texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const json& text = (*it)[i];
        if (!text.is_string() || text.get_ref<const std::string&>().empty() ||
            text.get_ref<const std::string&>().size() > kMaxTextBytes) {
            fail(at, std::string("\"") + key + "\" entry " + std::to_string(i) +
                         " must be a text of 1 to 256 bytes");
        }
        texts[i] = text.get<std::string>();
    }
    return texts;
}

std::int64_t wholeField(const json& entry, const char* key, std::int64_t min, std::int64_t max,
                        const Entry& at) {
    auto it = entry.find(key);
    bool whole = it != entry.end() && it->is_number_integer();
    // An unsigned number past the signed range would wrap when read as signed.
    bool fits = whole && !(it->is_number_unsigned() &&
                           it->get<std::uint64_t>() > static_cast<std::uint64_t>(max));
    // `max + 1` stands for "out of range" and makes the test below fail. With max 1000000000, the
    // input 18446744073709551615 becomes 1000000001 and is refused. `max` must therefore stay
    // below the largest int64. A number written as 5.0 is a float in JSON and fails `whole`.
    std::int64_t value = fits ? it->get<std::int64_t>() : max + 1;
    if (!whole || value < min || value > max) {
        fail(at, std::string("\"") + key + "\" must be a whole number from " + std::to_string(min) +
                     " to " + std::to_string(max));
    }
    return value;
}

TaskCounter counterField(const json& entry, const Entry& at) {
    auto it = entry.find("counter");
    auto counter = it != entry.end() && it->is_string() ? taskCounterNamed(it->get<std::string>())
                                                        : std::nullopt;
    if (!counter) fail(at, "no known \"counter\"");
    return *counter;
}

std::vector<TaskReward> rewardsField(const json& entry, const Entry& at) {
    auto it = entry.find("rewards");
    if (it == entry.end() || !it->is_array() || it->empty())
        fail(at, "\"rewards\" must be a non-empty list");
    std::vector<TaskReward> rewards;
    for (const json& item : *it) {
        if (!item.is_object()) fail(at, "a reward is not an object");
        onlyKeys(item, {"type", "value"}, at);
        auto type = item.find("type");
        std::string name = type != item.end() && type->is_string() ? type->get<std::string>() : "";
        if (name != "tp" && name != "ruby")
            fail(at, "a reward's \"type\" must be \"tp\" or \"ruby\"");
        // The range check comes before the narrowing to int, so the cast cannot lose digits as
        // long as kMaxGiftAmount fits an int.
        int value = static_cast<int>(wholeField(item, "value", 1, kMaxGiftAmount, at));
        rewards.push_back({name == "tp" ? RewardKind::Tp : RewardKind::Ruby, value});
    }
    return rewards;
}

const json& arrayTable(const json& table, const char* name) {
    if (!table.is_array()) {
        throw std::runtime_error(std::string("settings: \"") + name + "\" must be a list");
    }
    return table;
}

}  // namespace

// TaskStore writes these texts into its `counter` columns. Renaming one leaves the existing rows
// under the old name, and the counter then reads as 0.
const char* taskCounterName(TaskCounter counter) {
    switch (counter) {
        case TaskCounter::CorrectAnswers:
            return "correct_answers";
        case TaskCounter::EpisodesWon:
            return "episodes_won";
        case TaskCounter::DuelsWon:
            return "duels_won";
        case TaskCounter::Friends:
            return "friends";
        case TaskCounter::WordsLearned:
            return "words_learned";
        case TaskCounter::Shares:
            return "shares";
    }
    return "";
}

// The list is written out by hand: a new enumerator needs a place here as well as a case in
// taskCounterName, or the settings cannot name it.
std::optional<TaskCounter> taskCounterNamed(const std::string& name) {
    for (TaskCounter c :
         {TaskCounter::CorrectAnswers, TaskCounter::EpisodesWon, TaskCounter::DuelsWon,
          TaskCounter::Friends, TaskCounter::WordsLearned, TaskCounter::Shares}) {
        if (name == taskCounterName(c)) return c;
    }
    return std::nullopt;
}

nlohmann::json textsJson(const LocalizedText& texts) {
    return json(std::vector<std::string>(texts.begin(), texts.end()));
}

// The result points into this catalog's own vectors. It dangles once the catalog is destroyed or
// those vectors are changed.
std::optional<TaskCatalog::TargetRef> TaskCatalog::findTarget(const std::string& targetId) const {
    for (const Achievement& a : achievements) {
        for (const AchievementTarget& t : a.targets) {
            if (t.id == targetId) return TargetRef{&a, &t};
        }
    }
    return std::nullopt;
}

const Quest* TaskCatalog::findQuest(const std::string& questId) const {
    for (const Quest& q : quests) {
        if (q.id == questId) return &q;
    }
    return nullptr;
}

std::vector<Achievement> parseAchievements(const nlohmann::json& table) {
    std::vector<Achievement> out;
    // Target ids are gathered over all achievements, not per ladder, since findTarget and the
    // stored awards identify a target without naming its achievement.
    std::set<std::string> ids, targetIds;
    // arrayTable runs in the loop condition, so a table that is not a list throws before the first
    // index. An empty list gives an empty result.
    for (std::size_t i = 0; i < arrayTable(table, "achievements").size(); ++i) {
        const Entry at{"achievements", i};
        const json& entry = table[i];
        if (!entry.is_object()) fail(at, "not an object");
        onlyKeys(entry, {"id", "counter", "icon", "name", "target_name", "description", "targets"},
                 at);
        Achievement a;
        a.id = nameField(entry, "id", at);
        if (!ids.insert(a.id).second) fail(at, "the id \"" + a.id + "\" is given twice");
        a.counter = counterField(entry, at);
        a.icon = nameField(entry, "icon", at);
        a.name = textsField(entry, "name", at);
        a.targetName = textsField(entry, "target_name", at);
        a.description = textsField(entry, "description", at);
        auto targets = entry.find("targets");
        if (targets == entry.end() || !targets->is_array() || targets->empty() ||
            targets->size() > kMaxLadderLength) {
            fail(at, "\"targets\" must be a list of 1 to " + std::to_string(kMaxLadderLength) +
                         " targets");
        }
        for (const json& item : *targets) {
            if (!item.is_object()) fail(at, "a target is not an object");
            onlyKeys(item, {"id", "target", "rewards"}, at);
            AchievementTarget t;
            t.id = nameField(item, "id", at);
            if (!targetIds.insert(t.id).second)
                fail(at, "the target id \"" + t.id + "\" is given twice");
            // The size before the push is the place in the ladder: 0 for the first target, 1 for
            // the second.
            t.order = static_cast<int>(a.targets.size());
            t.target = wholeField(item, "target", 1, kMaxTarget, at);
            // Equal targets are refused too: 10, 50, 50 fails at the third. Being already sorted,
            // the last element is the largest so far.
            if (!a.targets.empty() && t.target <= a.targets.back().target) {
                fail(at, "the targets must rise from one to the next");
            }
            t.rewards = rewardsField(item, at);
            a.targets.push_back(std::move(t));
        }
        out.push_back(std::move(a));
    }
    return out;
}

std::vector<Quest> parseQuests(const nlohmann::json& table) {
    std::vector<Quest> out;
    // Quest ids are checked among quests alone, so a quest may carry the same id as an
    // achievement.
    std::set<std::string> ids;
    for (std::size_t i = 0; i < arrayTable(table, "quests").size(); ++i) {
        const Entry at{"quests", i};
        const json& entry = table[i];
        if (!entry.is_object()) fail(at, "not an object");
        onlyKeys(entry, {"id", "counter", "icon", "name", "target", "rewards"}, at);
        Quest q;
        q.id = nameField(entry, "id", at);
        if (!ids.insert(q.id).second) fail(at, "the id \"" + q.id + "\" is given twice");
        q.counter = counterField(entry, at);
        // A daily counter adds up amounts within a day, which does not fit a counter that holds a
        // highest value.
        if (q.counter == TaskCounter::Friends) {
            fail(at, "\"friends\" counts the most friends at once and cannot be a daily quest");
        }
        q.icon = nameField(entry, "icon", at);
        q.name = textsField(entry, "name", at);
        q.target = wholeField(entry, "target", 1, kMaxTarget, at);
        q.rewards = rewardsField(entry, at);
        out.push_back(std::move(q));
    }
    return out;
}

}  // namespace wordsky::server
