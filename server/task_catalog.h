#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/languages.h"

namespace wordsky::server {

/// What the server counts for the achievements and the daily quests. Each is fed by an event
/// the server already handles.
enum class TaskCounter {
    CorrectAnswers,  ///< "correct_answers": right answers, single-player and duel
    EpisodesWon,     ///< "episodes_won": single-player episodes won, repeats included
    DuelsWon,        ///< "duels_won": duels won
    Friends,         ///< "friends": the most friends the player has had at once
    WordsLearned,    ///< "words_learned": different words answered right at least once
    Shares,          ///< "shares": photo results shared for a reward
};

/// The counter's name in the settings ("correct_answers" ...).
const char* taskCounterName(TaskCounter counter);
std::optional<TaskCounter> taskCounterNamed(const std::string& name);

/// What a reward grants; the client draws "ruby" and "tp".
enum class RewardKind { Tp, Ruby };

struct TaskReward {
    RewardKind kind = RewardKind::Tp;
    int value = 0;  ///< 1 to kMaxGiftAmount
};

/// A text in every language of the game, by language index.
using LocalizedText = std::array<std::string, kLanguageCount>;

/// The texts as the client reads them: a JSON array, by language index.
nlohmann::json textsJson(const LocalizedText& texts);

/// One step of an achievement's ladder.
struct AchievementTarget {
    std::string id;  ///< unique over every achievement; what "collectAward" names
    int order = 0;   ///< place in the ladder from 0: the picture of the icon sheet and mask
    std::int64_t target = 0;
    std::vector<TaskReward> rewards;
};

/// A lifetime counter with a ladder of targets, lowest first.
struct Achievement {
    std::string id;
    TaskCounter counter = TaskCounter::CorrectAnswers;
    std::string icon;  ///< the client's icon sheet "Images/Icons/Achivements/<icon>"
    LocalizedText name;
    LocalizedText targetName;   ///< the caption of each target
    LocalizedText description;  ///< may hold "{value}", the target
    std::vector<AchievementTarget> targets;
};

/// A counter of one day of the player's with one target.
struct Quest {
    std::string id;
    TaskCounter counter = TaskCounter::CorrectAnswers;
    std::string icon;    ///< the client's picture "Images/Icons/Tasks/<icon>"
    LocalizedText name;  ///< may hold "{value}", the target
    std::int64_t target = 0;
    std::vector<TaskReward> rewards;
};

/// The achievements and the daily quests a server offers.
struct TaskCatalog {
    std::vector<Achievement> achievements;
    std::vector<Quest> quests;

    /// The achievement holding the target `targetId`, with the target; nullopt when none.
    struct TargetRef {
        const Achievement* achievement;
        const AchievementTarget* target;
    };
    std::optional<TargetRef> findTarget(const std::string& targetId) const;
    const Quest* findQuest(const std::string& questId) const;
};

/// Reads the settings value "achievements": an array of {"id", "counter", "icon", "name",
/// "target_name", "description", "targets": [{"id", "target", "rewards": [{"type": "tp" or
/// "ruby", "value": N}]}]}. Ids and icons have 1 to 32 ASCII letters, digits, '-' or '_'; the
/// texts are arrays of one text per language; targets rise strictly from 1. Throws
/// std::runtime_error naming the entry on anything else, on an unknown key, and on an id
/// (achievement or target) given twice.
std::vector<Achievement> parseAchievements(const nlohmann::json& table);

/// Reads the settings value "quests": an array of {"id", "counter", "icon", "name", "target",
/// "rewards"}, checked as achievements are. "friends" is refused as a quest's counter: it is a
/// high-water mark, and a day's count of friendships made could be raised by removing and
/// adding the same friend.
std::vector<Quest> parseQuests(const nlohmann::json& table);

/// The tables of a server without the "achievements" or "quests" setting (README.md lists
/// them): a ladder of four targets for each counter, and four daily quests.
const nlohmann::json& seededAchievementsTable();
const nlohmann::json& seededQuestsTable();

}  // namespace wordsky::server
