/*
 * Checks how a player's answered words are grouped into categories, how far each category has come
 * and how that percentage is written. The functions run directly on made-up word databases, with
 * no game or server. Two relations between words and episodes matter throughout: a word's home
 * episode decides its category, while the episodes' playable lists decide the progress. The
 * databases are built so that the two disagree, with a word listed twice and a word listed
 * nowhere.
 */
#include "menu/portfolio_groups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content/words_database.h"
#include "portfolio_fixture.h"

namespace wordsky {
namespace {

using test::CategoryPlan;
using test::EpisodePlan;
using test::wordDatabase;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Serves both as the language id of the entries and as the column of the category names, which is
// why the expected names end in `_2`.
constexpr int kGerman = 2;

// The language is the second member of `PortfolyoWords` but the last parameter here, so that it
// can default to German.
PortfolyoWords entry(int word, int dogru, int yanlis, int language = kGerman) {
    return {word, language, dogru, yanlis};
}

// Animals (category 0): episode 0 is home to words 0-2 and lists 0, 1, 2 and 3; episode 1 is
// home to words 3 and 4 and lists 3 and 4, so word 3 is listed twice. Birds (category 1):
// episode 2 is home to words 5 and 6 but lists only 5. Fish (category 2): word 7.
const WordDatabase& smallDatabase() {
    // Built on first use and shared by the tests, which is fine as long as it stays const. Its
    // words are 0 to 7, so 8 is the first id that names nothing.
    static const WordDatabase db = wordDatabase({
        {"ANIMALS", {{3, {0, 1, 2, 3}}, {2, {3, 4}}}},
        {"BIRDS", {{2, {5}}}},
        {"FISH", {{1, {7}}}},
    });
    return db;
}

struct Grouped {
    int category;
    std::string name;
    std::vector<PortfolyoWords> words;
};

// Single-player entries are placed first and duel entries after them. A duel entry adds its counts
// to an entry of the same word if there is one, as 3/1 and 2/2 become 5/3, and is otherwise
// appended. Word 6 is grouped although no episode lists it, since only its home counts here.
// Unknown ids are reported in the same order, single-player ones first.
TEST(PortfolioGroups, GroupsByHomeCategoryMergesDuelCountsAndKeepsTheOrderOfFirstMeeting) {
    struct Case {
        const char* what;
        std::vector<PortfolyoWords> single, multi;
        std::vector<Grouped> expected;
        std::vector<std::int32_t> unknown;
    } cases[] = {
        {"a word in both lists gets the sum of its counts",
         {entry(1, 3, 1)},
         {entry(1, 2, 2)},
         {{0, "ANIMALS_2", {entry(1, 5, 3)}}},
         {}},
        {"categories met only in duels follow those of the single-player list",
         {entry(5, 1, 0), entry(0, 1, 1)},
         {entry(7, 0, 2), entry(0, 4, 0), entry(3, 1, 1)},
         {{1, "BIRDS_2", {entry(5, 1, 0)}},
          {0, "ANIMALS_2", {entry(0, 5, 1), entry(3, 1, 1)}},
          {2, "FISH_2", {entry(7, 0, 2)}}},
         {}},
        {"entries of other languages are left out of both lists",
         {entry(0, 9, 9, 1), entry(2, 1, 0)},
         {entry(2, 5, 5, 0), entry(6, 1, 1, 10)},
         {{0, "ANIMALS_2", {entry(2, 1, 0)}}},
         {}},
        {"a duel entry merges into the first single-player entry of its word",
         {entry(4, 1, 0), entry(4, 0, 1)},
         {entry(4, 2, 2)},
         {{0, "ANIMALS_2", {entry(4, 3, 2), entry(4, 0, 1)}}},
         {}},
        {"ids that name no word are neither grouped nor shown",
         {entry(-1, 1, 0), entry(8, 1, 0), entry(6, 0, 1)},
         {entry(1000, 2, 0)},
         {{1, "BIRDS_2", {entry(6, 0, 1)}}},
         {-1, 8, 1000}},
        {"nothing played", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PortfolioGroups groups = groupPortfolio(smallDatabase(), c.single, c.multi, kGerman,
                                                      /*nativeLanguage=*/kGerman);
        // Must be an `ASSERT`: the loop indexes both lists by the expected size.
        ASSERT_EQ(groups.categories.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(groups.categories[i].id, c.expected[i].category);
            EXPECT_EQ(groups.categories[i].name, c.expected[i].name);
            EXPECT_THAT(groups.categories[i].words, ElementsAreArray(c.expected[i].words));
        }
        EXPECT_THAT(groups.unknownWords, ElementsAreArray(c.unknown));
    }
}

// The last two arguments are independent: the first filters the entries, the second picks the
// column of the name. Language 11 has no column, so the name becomes "undefined" while the
// category itself is kept.
TEST(PortfolioGroups, CategoriesAreNamedInTheNativeLanguage) {
    const auto groups = groupPortfolio(smallDatabase(), {entry(0, 1, 0)}, {}, kGerman, 9);
    ASSERT_EQ(groups.categories.size(), 1u);
    EXPECT_EQ(groups.categories[0].name, "ANIMALS_9");
    EXPECT_EQ(groupPortfolio(smallDatabase(), {entry(0, 1, 0)}, {}, kGerman, 11).categories[0].name,
              "undefined");
}

// Both numbers walk the playable lists, so a word counts once per listing. Word 3 stands in both
// Animals lists: met is 2, total is 4 + 2 = 6, and 2/6 gives 33.3. Birds is home to two words but
// lists one, so its total is 1. A word answered only wrongly still counts as met.
TEST(PortfolioGroups, ProgressCountsTheEpisodeListsOfTheCategory) {
    // Forty listed words in two episodes of twenty.
    std::vector<int> first(20), second(20);
    for (int i = 0; i < 20; ++i) {
        first[i] = i;
        second[i] = 20 + i;
    }
    const WordDatabase forty = wordDatabase({{"HOME", {{20, first}, {20, second}}}});
    std::vector<PortfolyoWords> twelve;
    // Six words from each of the two lists, so a count that looked at one episode only would not
    // reach 12.
    for (int id : {0, 1, 2, 3, 4, 5, 20, 21, 22, 23, 24, 39}) twelve.push_back(entry(id, 1, 0));

    struct Case {
        const char* what;
        // A reference, so `forty` has to outlive the table.
        const WordDatabase& db;
        PortfolyoCategorys category;
        int met, total;
        float percent;
        std::string text;
    } cases[] = {
        {"12 of 40", forty, {0, "HOME", twelve}, 12, 40, 30.0f, "%30"},
        {"a word listed by two episodes of its category counts twice in met and total",
         smallDatabase(),
         {0, "ANIMALS", {entry(3, 1, 0)}},
         2,
         6,
         33.3f,
         "%33.3"},
        {"a word that no episode of its category lists is not counted",
         smallDatabase(),
         {1, "BIRDS", {entry(5, 1, 0), entry(6, 4, 0)}},
         1,
         1,
         100.0f,
         "%100"},
        {"only unlisted words", smallDatabase(), {1, "BIRDS", {entry(6, 4, 0)}}, 0, 1, 0.0f, "%0"},
        {"the whole category",
         smallDatabase(),
         {2, "FISH", {entry(7, 0, 3)}},
         1,
         1,
         100.0f,
         "%100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CategoryProgress p = categoryProgress(c.db, c.category);
        EXPECT_EQ(p.met, c.met);
        EXPECT_EQ(p.total, c.total);
        // The percentage itself is already rounded to one decimal, not just its text: 33.3333
        // would fail against 33.3.
        EXPECT_FLOAT_EQ(p.percent, c.percent);
        EXPECT_EQ(percentText(p.percent), c.text);
    }
}

// The percent sign comes first, and a whole number carries no decimal part.
TEST(PortfolioGroups, PercentagesAreWrittenInTheirShortestForm) {
    struct Case {
        float percent;
        const char* text;
    } cases[] = {{50.0f, "%50"}, {33.3f, "%33.3"}, {62.5f, "%62.5"},
                 {0.0f, "%0"},   {100.0f, "%100"}, {6.2f, "%6.2"}};
    for (const auto& c : cases) EXPECT_EQ(percentText(c.percent), c.text) << c.percent;
}

}  // namespace
}  // namespace wordsky
