// The achievement and quest tables of the settings, the seeded ones, and the player's day.
#include "server/task_catalog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "server/player_day.h"
#include "server/promo_codes.h"
#include "server/settings.h"

namespace wordsky::server {
namespace {

using nlohmann::json;

// One text for each language, built from a vector so that the result is a JSON array of exactly
// kLanguageCount entries.
json texts() {
    return json(std::vector<std::string>(kLanguageCount, "text {value}"));
}

// A valid entry that the cases below damage in one place. Its targets rise from 1 to 2 and their
// ids differ, so a changed copy is refused for the change alone.
json goodAchievement() {
    return {{"id", "answers"},
            {"counter", "correct_answers"},
            {"icon", "answers"},
            {"name", texts()},
            {"target_name", texts()},
            {"description", texts()},
            {"targets",
             {{{"id", "a-1"}, {"target", 1}, {"rewards", {{{"type", "tp"}, {"value", 5}}}}},
              {{"id", "a-2"}, {"target", 2}, {"rewards", {{{"type", "ruby"}, {"value", 1}}}}}}}};
}

// Unlike an achievement, a quest has one target with its rewards beside it and no ladder.
json goodQuest() {
    return {{"id", "daily"},      {"counter", "episodes_won"},
            {"icon", "episodes"}, {"name", texts()},
            {"target", 3},        {"rewards", {{{"type", "tp"}, {"value", 5}}}}};
}

TEST(TaskCatalog, ReadsTheLadderInOrder) {
    auto achievements = parseAchievements(json::array({goodAchievement()}));
    ASSERT_EQ(achievements.size(), 1u);
    const Achievement& a = achievements[0];
    EXPECT_EQ(a.counter, TaskCounter::CorrectAnswers);
    ASSERT_EQ(a.targets.size(), 2u);
    EXPECT_EQ(a.targets[1].id, "a-2");
    // The order is the place in the list counted from 0, so the second target has order 1 although
    // its target value is 2.
    EXPECT_EQ(a.targets[1].order, 1);
    EXPECT_EQ(a.targets[1].target, 2);
    EXPECT_EQ(a.targets[1].rewards[0].kind, RewardKind::Ruby);
    auto quests = parseQuests(json::array({goodQuest()}));
    ASSERT_EQ(quests.size(), 1u);
    EXPECT_EQ(quests[0].counter, TaskCounter::EpisodesWon);
    EXPECT_EQ(quests[0].target, 3);
}

TEST(TaskCatalog, RefusesWhatTheClientCouldNotShowOrThePlayersCouldAbuse) {
    struct Case {
        const char* label;
        // Edits a valid entry in place. "targets that fall" sets the second target to 1, equal to
        // the first, so the values have to rise strictly. The huge reward is 2^64 - 2, which would
        // read as -2 in a signed 64-bit integer.
        std::function<void(json&)> change;
        // Chooses the parser as well as the starting entry; achievement cases leave it out.
        bool quest = false;
    } cases[] = {
        {"unknown key", [](json& a) { a["colour"] = "red"; }},
        {"unknown counter", [](json& a) { a["counter"] = "logins"; }},
        {"id with a path", [](json& a) { a["id"] = "../answers"; }},
        {"icon with a space", [](json& a) { a["icon"] = "my icon"; }},
        {"ten texts", [](json& a) { a["name"].erase(0); }},
        {"empty text", [](json& a) { a["description"][3] = ""; }},
        {"no targets", [](json& a) { a["targets"] = json::array(); }},
        {"targets that fall", [](json& a) { a["targets"][1]["target"] = 1; }},
        {"target of zero", [](json& a) { a["targets"][0]["target"] = 0; }},
        {"target id twice", [](json& a) { a["targets"][1]["id"] = "a-1"; }},
        {"reward of an unknown type",
         [](json& a) { a["targets"][0]["rewards"][0]["type"] = "tevi"; }},
        {"reward of zero", [](json& a) { a["targets"][0]["rewards"][0]["value"] = 0; }},
        {"huge reward",
         [](json& a) { a["targets"][0]["rewards"][0]["value"] = 18446744073709551614ull; }},
        {"no rewards", [](json& a) { a["targets"][0]["rewards"] = json::array(); }},
        {"a daily count of friends", [](json& q) { q["counter"] = "friends"; }, true},
        {"a quest without target", [](json& q) { q.erase("target"); }, true},
        {"a quest of a negative target", [](json& q) { q["target"] = -3; }, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a newly built entry, so the damage done by one does not carry over
        // to the next.
        json entry = c.quest ? goodQuest() : goodAchievement();
        c.change(entry);
        if (c.quest) {
            EXPECT_THROW(parseQuests(json::array({entry})), std::runtime_error) << c.label;
        } else {
            EXPECT_THROW(parseAchievements(json::array({entry})), std::runtime_error) << c.label;
        }
    }
    EXPECT_THROW(parseAchievements(json::array({goodAchievement(),
                                                [] {
                                                    json other = goodAchievement();
                                                    // The second achievement gets target ids "ba-1" and
                                                    // "ba-2", which leaves the id "answers" as the only
                                                    // duplicate.
                                                    for (auto& t : other["targets"])
                                                        t["id"] = "b" + t["id"].get<std::string>();
                                                    return other;
                                                }()})),
                 std::runtime_error)
        << "achievement id twice";
    // The table has to be an array; even an empty object is refused.
    EXPECT_THROW(parseQuests(json::object()), std::runtime_error);
}

TEST(TaskCatalog, TheSettingsFileReplacesTheSeededTables) {
    auto file = std::filesystem::temp_directory_path() /
                ("wsk-task-settings-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << json{
        {"achievements", json::array({goodAchievement()})},
        {"quests",
         json::array()}}.dump();
    ServerSettings settings;
    loadSettingsFile(file, settings);
    // Reopening the path truncates it, so this file holds only the quests. It is loaded into
    // separate settings to keep the result of the first load for the checks below.
    std::ofstream(file) << json{{"quests", json::array({goodQuest(), goodQuest()})}}.dump();
    ServerSettings twice;
    EXPECT_THROW(loadSettingsFile(file, twice), std::runtime_error) << "a quest id twice";
    // Removed before the assertions, because a failing ASSERT returns from the test at once and
    // would leave the file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(settings.achievements);
    EXPECT_EQ(settings.achievements->size(), 1u);
    // A table given as an empty array is still a given table: the field is set and holds no
    // quests, which differs from a field that was left unset.
    ASSERT_TRUE(settings.quests);
    EXPECT_TRUE(settings.quests->empty());
}

TEST(TaskCatalog, TheSeededTablesAreValid) {
    // The built-in tables go through the same parsers as a settings file, so an edit that breaks a
    // rule above fails here.
    auto achievements = parseAchievements(seededAchievementsTable());
    EXPECT_EQ(achievements.size(), 6u);
    for (const Achievement& a : achievements) EXPECT_EQ(a.targets.size(), 4u) << a.id;
    EXPECT_EQ(parseQuests(seededQuestsTable()).size(), 4u);
}

TEST(PlayerDay, TheDayTurnsAtTheMidnightOfThePlayersCountry) {
    // At 21:30 UTC it is 00:30 the next day at +3 hours but still 22:30 at +1. In July 22:30 UTC
    // is 00:30 the next day at +2, and 03:00 UTC is 22:00 the day before at -5.
    const std::int64_t winterEvening = *parseUtcStamp("2024-01-01T21:30:00Z");
    const std::int64_t summerEvening = *parseUtcStamp("2024-07-01T22:30:00Z");
    const std::int64_t earlyMorning = *parseUtcStamp("2024-01-02T03:00:00Z");
    struct Case {
        const char* country;
        std::int64_t at;
        // Seconds east of UTC. An empty, unknown or lower-case country gives 0, so such a player's
        // day turns at midnight UTC.
        int offset;
        const char* day;
    } cases[] = {
        {"TR", winterEvening, 3 * 3600, "2024-01-02"},  // one zone, no summer time
        {"DE", winterEvening, 3600, "2024-01-01"},
        {"DE", summerEvening, 2 * 3600, "2024-07-02"},  // summer time
        {"US", earlyMorning, -5 * 3600, "2024-01-01"},  // most US zones keep Eastern time
        {"", winterEvening, 0, "2024-01-01"},
        {"ZZ", winterEvening, 0, "2024-01-01"},
        {"tr", winterEvening, 0, "2024-01-01"},  // not a code as the login reports it
    };
    for (const Case& c : cases) {
        // The instant is passed along with the country because the offset can change within a
        // year, as the two German cases show.
        const int offset = countryUtcOffset(c.country, c.at);
        EXPECT_EQ(offset, c.offset) << c.country;
        EXPECT_EQ(calendarDay(c.at, offset), c.day) << c.country;
    }
}

}  // namespace
}  // namespace wordsky::server
