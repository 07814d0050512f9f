/*
 * Checks how emoji and their names become a plan of words, categories and episodes.
 * fileSafeEnglish and namesClash are tested alone; the other tests fill a FakeSources, pair it
 * with smallRules and inspect what planContent returns. Category numbers used as indexes, such as
 * 4 for the first level, come from the order in smallRules. Word ids are positions in plan.words,
 * which is how episodes refer to their words.
 */
#include "content/words_content_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace wordsky {
namespace {

// An empty result means that the name is refused. Accented letters are reduced to plain ones, and
// a possessive is dropped with the words before it, so "rescue worker’s helmet" becomes "helmet".
// Other apostrophes, colons, slashes, doubled spaces and a hyphen or space at the edge lead to
// refusal.
TEST(FileSafeEnglishTest, NormalisesOrRefuses) {
    struct Case {
        const char* cldr;
        const char* safe;
    };
    const Case cases[] = {
        {"red apple", "red apple"},
        {"T-Rex", "T-Rex"},
        {"woman’s hat", "hat"},
        {"rescue worker’s helmet", "helmet"},
        {"piñata", "pinata"},
        {"crème brûlée", "creme brulee"},
        {"1st place medal", "1st place medal"},
        {"flag: Turkey", ""},
        {"twelve o’clock", ""},
        {"../etc", ""},
        {"a/b", ""},
        {"double  space", ""},
        {"-leading", ""},
        {"trailing ", ""},
        {"日本", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fileSafeEnglish(c.cldr), c.safe) << c.cldr;
}

// Puts one name in the English column and the other in all the remaining columns.
ColumnTexts namesOf(const std::string& english, const std::string& other) {
    ColumnTexts names;
    names.fill(other);
    names[0] = english;
    return names;
}

// One shared name in one language is enough for a clash, even if the English names differ. "X1"
// against "x1" also shows that ASCII case is ignored.
TEST(NamesClashTest, AnySharedNameClashesIgnoringAsciiCase) {
    ColumnTexts ox = namesOf("ox", "x1");
    ColumnTexts buffalo = namesOf("water buffalo", "x2");
    EXPECT_FALSE(namesClash(ox, buffalo));
    buffalo[1] = "X1";
    EXPECT_TRUE(namesClash(ox, buffalo));
}

// Sources with `count` emoji of one subgroup, named "<subgroup> <n>" in every language.
struct FakeSources {
    ContentSources sources;
    // Runs on across calls of add, so no two emoji share a code point or a name key.
    char32_t next = 0x1F400;

    FakeSources() {
        // The one code point refused here is the 256th from the start value. The tests add far
        // fewer emoji, so every emoji has a picture unless a test replaces this function.
        sources.hasPicture = [](char32_t c) { return c != 0x1F4FF; };
    }
    // nameLength puts that many "x" before the number, which lengthens the names without changing
    // the subgroup.
    void add(const std::string& subgroup, int count, int nameLength = 0) {
        for (int i = 0; i < count; ++i) {
            const char32_t emoji = next++;
            // The stored sequence ends with the variation selector U+FE0F, while the name key
            // below is made without it. The planner must therefore look names up without the
            // selector.
            sources.emoji.push_back({std::u32string(1, emoji) + U'\uFE0F', "group", subgroup});
            const std::string key = toUtf8(std::u32string(1, emoji));
            const std::string english = subgroup + " " +
                                        std::string(static_cast<std::size_t>(nameLength), 'x') +
                                        std::to_string(i);
            // Other columns get the column number as a suffix, such as "fruit 0-3", so no two
            // words clash unless a test makes them.
            for (int column = 0; column < kWordColumnCount; ++column) {
                sources.names[static_cast<std::size_t>(column)][key] =
                    column == 0 ? english : english + "-" + std::to_string(column);
            }
        }
    }
};

// The smallest set of rules with every kind of category that these tests need: all words, two
// themes, a bonus and two levels.
ContentRules smallRules() {
    ContentRules rules;
    auto category = [&](CategoryKind kind, std::vector<std::string> subgroups,
                        const std::string& name) {
        CategoryRule rule;
        // The id is taken before the rule is added, so it equals the position: fruit is 1, tool 2,
        // bonus 3 and the levels 4 and 5.
        rule.id = static_cast<int>(rules.categories.size());
        rule.kind = kind;
        rule.subgroups = std::move(subgroups);
        rule.names.fill(name);
        rules.categories.push_back(rule);
    };
    category(CategoryKind::AllWords, {}, "ALL WORDS");
    category(CategoryKind::Theme, {"fruit"}, "FRUITS");
    category(CategoryKind::Theme, {"tool"}, "TOOLS");
    category(CategoryKind::Bonus, {}, "BONUS");
    category(CategoryKind::Level, {}, "A1 LEVEL");
    category(CategoryKind::Level, {}, "A2 LEVEL");
    rules.tiers = {{"fruit", 1}, {"tool", 5}};
    // Any test that adds at least four tools loses this one: 12 tools give 11 words and 8 give 7.
    rules.excludedNames = {"tool 3"};
    return rules;
}

TEST(PlanContentTest, ThemesHoldTheirWordsAndEveryEpisodePlaysSixToTwelveDistinctWords) {
    FakeSources fake;
    fake.add("fruit", 23);
    fake.add("tool", 12);
    fake.add("face", 5);  // no theme takes this subgroup
    const ContentPlan plan = planContent(fake.sources, smallRules());

    ASSERT_EQ(plan.words.size(), 23u + 11u);  // "tool 3" is excluded
    // rfind with position 0 returns 0 only if the name starts with the given text, so each word is
    // checked against the subgroup of its theme.
    for (std::size_t id = 0; id < plan.words.size(); ++id) {
        EXPECT_EQ(
            plan.words[id].names[0].rfind(plan.words[id].categoryId == 1 ? "fruit" : "tool", 0),
            0u);
    }
    // Gathers the ids of words that have a home episode. Its size must reach the number of words,
    // so no planned word is left without a home.
    std::set<int> homed;
    for (const auto& category : plan.categories) {
        for (const auto& episode : category.episodes) {
            // A set drops repeats, so equal sizes mean that no word is played twice in one
            // episode.
            const std::set<int> distinct(episode.playList.begin(), episode.playList.end());
            EXPECT_EQ(distinct.size(), episode.playList.size()) << category.names[0];
            EXPECT_GE(episode.playList.size(), static_cast<std::size_t>(kMinEpisodeWords))
                << category.names[0];
            EXPECT_LE(episode.playList.size(), static_cast<std::size_t>(kMaxEpisodeWords))
                << category.names[0];
            for (int id : episode.homeWords) {
                EXPECT_EQ(plan.words[static_cast<std::size_t>(id)].categoryId, category.id);
                homed.insert(id);
            }
        }
    }
    EXPECT_EQ(homed.size(), plan.words.size());
    // The category of all words has no episodes of its own, and the bonus category gets six.
    EXPECT_TRUE(plan.categories[0].episodes.empty());
    EXPECT_EQ(plan.categories[3].episodes.size(), 6u);
}

// Walking categories, episodes and home words in order must give 0, 1, 2 and so on without a gap.
// Here fruit takes 0 to 7 and tool 8 to 14, as one of the eight tools is excluded.
TEST(PlanContentTest, WordIdsFollowTreeOrder) {
    FakeSources fake;
    fake.add("fruit", 8);
    fake.add("tool", 8);
    const ContentPlan plan = planContent(fake.sources, smallRules());
    int expected = 0;
    for (const auto& category : plan.categories) {
        for (const auto& episode : category.episodes) {
            for (int id : episode.homeWords) EXPECT_EQ(id, expected++);
        }
    }
    EXPECT_EQ(expected, static_cast<int>(plan.words.size()));
}

// Tools are added first and the fruit names are longer, so neither input order nor name length
// would put fruit first. The lower tier has to outweigh both.
TEST(PlanContentTest, LevelsSplitTheVocabularyByRisingDifficulty) {
    FakeSources fake;
    fake.add("tool", 12);      // tier 5
    fake.add("fruit", 12, 6);  // tier 1, longer names
    const ContentPlan plan = planContent(fake.sources, smallRules());
    const auto& a1 = plan.categories[4];
    const auto& a2 = plan.categories[5];
    // Holds the highest difficulty found in A1, which the words of A2 are measured against below.
    double hardestA1 = 0;
    for (const auto& episode : a1.episodes) {
        for (int id : episode.playList) {
            EXPECT_EQ(plan.words[static_cast<std::size_t>(id)].categoryId, 1)
                << "A1 holds the everyday fruit";
            hardestA1 = std::max(hardestA1, plan.words[static_cast<std::size_t>(id)].difficulty);
        }
    }
    std::size_t levelWords = 0;
    for (const auto* level : {&a1, &a2}) {
        for (const auto& episode : level->episodes) levelWords += episode.playList.size();
    }
    // The two levels together play as many words as the plan holds: 12 fruits and 11 tools, 23 in
    // all.
    EXPECT_EQ(levelWords, plan.words.size());
    for (const auto& episode : a2.episodes) {
        // Equal difficulty is allowed, since words of the same difficulty may fall on both sides
        // of the border.
        for (int id : episode.playList)
            EXPECT_GE(plan.words[static_cast<std::size_t>(id)].difficulty, hardestA1);
    }
    // Level episodes are named by level and number; the check uses a column other than English.
    EXPECT_EQ(a1.episodes[0].names[3], "A1.1");
}

// Clashing words may both stay in the plan but must not meet in one play list. All categories are
// walked, so bonus and level episodes must keep the rule as well as the themes.
TEST(PlanContentTest, WordsWhoseNamesClashAreKeptInDifferentEpisodes) {
    FakeSources fake;
    fake.add("fruit", 20);
    fake.add("tool", 8);
    // Two fruits that one language names alike.
    const std::string first = toUtf8(std::u32string(1, fake.sources.emoji[0].codePoints[0]));
    const std::string second = toUtf8(std::u32string(1, fake.sources.emoji[1].codePoints[0]));
    // Both fruits are now "fruit 0-5" in column 5, while their names in the other columns still
    // differ.
    fake.sources.names[5][second] = fake.sources.names[5][first];
    const ContentPlan plan = planContent(fake.sources, smallRules());
    for (const auto& category : plan.categories) {
        for (const auto& episode : category.episodes) {
            for (std::size_t i = 0; i < episode.playList.size(); ++i) {
                for (std::size_t j = i + 1; j < episode.playList.size(); ++j) {
                    EXPECT_FALSE(
                        namesClash(plan.words[static_cast<std::size_t>(episode.playList[i])].names,
                                   plan.words[static_cast<std::size_t>(episode.playList[j])].names))
                        << category.names[0];
                }
            }
        }
    }
}

// The third fruit loses its name in one language and the fifth its picture. Seven fruits remain,
// still enough for an episode.
TEST(PlanContentTest, EmojiWithoutEveryNameOrPictureAreLeftOut) {
    FakeSources fake;
    fake.add("fruit", 9);
    fake.add("tool", 8);
    const std::string key = toUtf8(std::u32string(1, fake.sources.emoji[2].codePoints[0]));
    fake.sources.names[9].erase(key);
    fake.sources.hasPicture = [&](char32_t c) { return c != fake.sources.emoji[4].codePoints[0]; };
    const ContentPlan plan = planContent(fake.sources, smallRules());
    // Nine fruits and seven tools, less the two left out, give 14 words. There is one note for
    // each of those two and none for the excluded "tool 3".
    EXPECT_EQ(plan.words.size(), 9u + 7u - 2u);
    EXPECT_EQ(plan.notes.size(), 2u);
}

// Five tools less the excluded one leave four, below the six an episode needs. The planner throws
// and returns no short episode, although fruit has enough words.
TEST(PlanContentTest, ThemeWithTooFewWordsStopsThePlan) {
    FakeSources fake;
    fake.add("fruit", 9);
    fake.add("tool", 5);
    EXPECT_THROW(planContent(fake.sources, smallRules()), std::runtime_error);
}

}  // namespace
}  // namespace wordsky
