/*
 * Checks that WordDatabase turns two XML texts into records and answers lookups on them. LoadXML
 * reads the tree of categories, episodes and words, and LoadXML2 reads the word list of each
 * episode entry. The helpers build both texts in memory, and loadedFixture() loads them into a
 * database for the lookup tests. Numbers in the XML are stored minus one, so expected ids lie one
 * below the fixture's numbers. Bad input ends up in issues(), while the records read before it
 * stay usable.
 */
#include "content/words_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <map>

namespace wordsky {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each value is the prefix plus its column number, so a swapped column shows up in a comparison:
// the prefix cat gives cat0 up to cat10. The leading space lets the result follow directly on the
// id attribute.
std::string names(const std::string& prefix) {
    std::string out;
    for (int column = 0; column < kWordColumnCount; ++column) {
        out += " L_" + std::to_string(column) + "=\"" + prefix + std::to_string(column) + "\"";
    }
    return out;
}

// Column 0 holds the bare English text and the later columns add their number, so "pear" gives
// pear, pear1, pear2 and so on.
std::string wordElement(const std::string& tag, int number, const std::string& english) {
    std::string out =
        "<" + tag + "><ID>" + std::to_string(number) + "</ID><L_0>" + english + "</L_0>";
    for (int column = 1; column < kWordColumnCount; ++column) {
        out += "<L_" + std::to_string(column) + ">" + english + std::to_string(column) + "</L_" +
               std::to_string(column) + ">";
    }
    return out + "</" + tag + ">";
}

// Category 1 holds episodes 1 to 3; episode 3 holds words 12 and 13. Category 2 holds episode 4.
// Element names vary on purpose: only "words" is special.
std::string fixtureWords() {
    // The word numbers give ids 0, 11, 12 and 19 at positions 0 to 3, so a lookup by id cannot be
    // mistaken for one by position.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<words>\n"
           "<category id=\"1\"" +
           names("cat") +
           ">\n"
           "<episode id=\"1\"" +
           names("ep") + ">" + wordElement("word", 1, "apple") +
           "</episode>\n"
           "<e id=\"2\"" +
           names("ep") +
           "/>\n"
           "<bolum id=\"3\"" +
           names("ep") + ">" + wordElement("kelime", 12, "pear") +
           wordElement("w", 13, " spaced ") +
           "</bolum>\n"
           "</category>\n"
           "<kategori id=\"2\"" +
           names("second") + "><episode id=\"4\"" + names("ep") + ">" +
           wordElement("word", 20, "lion") +
           "</episode></kategori>\n"
           "</words>\n";
}

// Entry 3 appears twice to show which one a lookup picks, and its first list is out of numeric
// order to show that file order is kept. The blanks around 20 must not spoil the number.
std::string fixtureEpisodeWords() {
    return "<words>\n"
           "<episode id=\"1\"><word><ID>1</ID></word><word><ID>12</ID></word></episode>\n"
           "<x id=\"3\"><r><ID>13</ID></r><r><ID> 20 </ID></r><r><ID>1</ID></r></x>\n"
           "<episode id=\"3\"><word><ID>2</ID></word></episode>\n"
           "</words>\n";
}

WordDatabase loadedFixture() {
    WordDatabase database;
    database.LoadXML(fixtureWords(), "Words/words");
    database.LoadXML2(fixtureEpisodeWords(), "Words/words2");
    return database;
}

// Words and episodes do not name their home; it comes from the enclosing elements. Pear is number
// 12 inside episode 3 of category 1, which gives id 11, episode_id 2 and category_id 0.
TEST(WordDatabaseTest, TreeFormatStoresNumbersMinusOneAndNestingGivesHomes) {
    const WordDatabase database = loadedFixture();
    EXPECT_THAT(database.issues(), IsEmpty());
    ASSERT_EQ(database.categorys().size(), 2u);
    EXPECT_EQ(database.categorys()[0].id, 0);
    EXPECT_EQ(database.categorys()[1].id, 1);
    EXPECT_EQ(database.categorys()[1].english, "second0");
    EXPECT_EQ(database.categorys()[1].ukrainian, "second10");

    ASSERT_EQ(database.episodes().size(), 4u);
    EXPECT_EQ(database.episodes()[2].id, 2);
    EXPECT_EQ(database.episodes()[2].category_id, 0);
    EXPECT_EQ(database.episodes()[3].category_id, 1);

    ASSERT_EQ(database.words().size(), 4u);
    const Word& pear = database.words()[1];
    EXPECT_EQ(pear.id, 11);
    EXPECT_EQ(pear.category_id, 0);
    EXPECT_EQ(pear.episode_id, 2);
    EXPECT_EQ(pear.english, "pear");
    EXPECT_EQ(pear.turkish, "pear1");
    EXPECT_EQ(pear.azeri, "pear6");
    EXPECT_EQ(pear.arabic, "pear9");
    EXPECT_EQ(database.words()[3].category_id, 1);
    EXPECT_EQ(database.words()[3].episode_id, 3);
}

TEST(WordDatabaseTest, TextsAreKeptExactlyAsWritten) {
    const WordDatabase database = loadedFixture();
    EXPECT_EQ(database.words()[2].english, " spaced ");
}

// Both entries with number 3 stay, so there are three records. The list 13, 20, 1 is stored as 12,
// 19, 0.
TEST(WordDatabaseTest, EpisodeListFormatKeepsFileOrderAndSubtractsOne) {
    const WordDatabase database = loadedFixture();
    ASSERT_EQ(database.episodeWords().size(), 3u);
    EXPECT_EQ(database.episodeWords()[0].id, 0);
    EXPECT_THAT(database.episodeWords()[0].words, ElementsAre(0, 11));
    EXPECT_EQ(database.episodeWords()[1].id, 2);
    EXPECT_THAT(database.episodeWords()[1].words, ElementsAre(12, 19, 0));
}

// An unknown id, be it negative, too large or in a gap such as 5, gives the first record and no
// error. A caller of getWord that must know if the id exists has to compare the id of the result.
TEST(WordDatabaseTest, LookupsReturnTheFirstMatchOrElseTheFirstRecord) {
    const WordDatabase database = loadedFixture();
    struct Case {
        std::int32_t id;
        std::string english;
    };
    for (const Case& c : {Case{11, "pear"}, Case{19, "lion"}, Case{0, "apple"}, Case{5, "apple"},
                          Case{-1, "apple"}}) {
        EXPECT_EQ(database.getWord(c.id).english, c.english) << "word id " << c.id;
    }
    EXPECT_EQ(database.getCategory(1).english, "second0");
    EXPECT_EQ(database.getCategory(7).id, 0);
    EXPECT_EQ(database.getEpisode(3).category_id, 1);
    EXPECT_EQ(database.getEpisode(99).id, 0);
    // Two entries share id 2 (file number 3): the first one wins.
    EXPECT_THAT(database.getEpisodeWords(2), ElementsAre(12, 19, 0));
    EXPECT_THAT(database.getEpisodeWords(42), ElementsAre(0, 11));
}

// Equal addresses prove that a lookup returns a reference into the database, not a copy, so the
// result must not outlive the database.
TEST(WordDatabaseTest, LookupsHandOutTheStoredRecords) {
    const WordDatabase database = loadedFixture();
    EXPECT_EQ(&database.getWord(11), &database.words()[1]);
    EXPECT_EQ(&database.getEpisodeWords(0), &database.episodeWords()[0].words);
}

// getCategoryID takes a position in episodes(), not an id. Position 0 holds the episode with id 8
// in category 3, and position 1 the one with id 0 in category 1, so argument 0 gives 3 where a
// search by id would give 1. A position out of range gives 0.
TEST(WordDatabaseTest, GetCategoryIdIsPositional) {
    WordDatabase database;
    // Episodes numbered out of order: position and id differ.
    database.LoadXML("<words><c id=\"4\"" + names("a") + "><e id=\"9\"" + names("e") +
                         "/></c><c id=\"2\"" + names("b") + "><e id=\"1\"" + names("e") +
                         "/></c></words>",
                     "Words/words");
    EXPECT_EQ(database.getCategoryID(-1), 0);
    EXPECT_EQ(database.getCategoryID(0), 3);
    EXPECT_EQ(database.getCategoryID(1), 1);
    EXPECT_EQ(database.getCategoryID(2), 0);  // one past the end
}

// With no first record to fall back on, the record lookups return a blank one with id -1.
TEST(WordDatabaseTest, EmptyDatabaseLookupsGiveAnEmptyRecord) {
    const WordDatabase database;
    EXPECT_EQ(database.getWord(3).id, -1);
    EXPECT_EQ(database.getWord(3).english, "");
    EXPECT_EQ(database.getCategory(0).id, -1);
    EXPECT_EQ(database.getEpisode(0).id, -1);
    EXPECT_THAT(database.getEpisodeWords(0), IsEmpty());
    EXPECT_EQ(database.getCategoryID(0), 0);
}

// The element name marks a list, not its depth, and the entries of both lists join one sequence.
TEST(WordDatabaseTest, NestedListElementsAreReadAsListsToo) {
    WordDatabase database;
    database.LoadXML2(
        "<root><words><e id=\"1\"><w><ID>5</ID></w></e></words>"
        "<more><words><e id=\"2\"/></words></more></root>",
        "Words/words2");
    ASSERT_EQ(database.episodeWords().size(), 2u);
    EXPECT_EQ(database.episodeWords()[1].id, 1);
}

TEST(WordDatabaseTest, SyntaxErrorIsReportedWithLineAndWhatCameBeforeStaysUsable) {
    WordDatabase database;
    // The fifth line holds the break: L_0 is closed as L_1, after one complete word on the line
    // before.
    const std::string broken = "<words>\n<category id=\"1\"" + names("c") + ">\n<episode id=\"1\"" +
                               names("e") + ">\n" + wordElement("word", 1, "apple") +
                               "\n<word><ID>2</ID><L_0>pear</L_1>\n</episode></category></words>\n";
    database.LoadXML(broken, "Words/words");
    // The cut-off word is reported too (its missing texts); the syntax error comes first.
    ASSERT_FALSE(database.issues().empty());
    EXPECT_EQ(database.issues()[0].file, "Words/words");
    EXPECT_EQ(database.issues()[0].line, 5);
    EXPECT_THAT(database.issues()[0].reason, ::testing::HasSubstr("XML syntax error"));
    // At least one, because the test leaves open whether the cut-off word is kept as a record.
    ASSERT_GE(database.words().size(), 1u);
    EXPECT_EQ(database.getWord(0).english, "apple");
    EXPECT_EQ(database.getCategory(0).english, "c0");
}

// A word without a usable number is dropped and loading goes on: lion, number 3, has id 2 although
// it sits at position 1.
TEST(WordDatabaseTest, RecordWithBadNumberIsReportedAndSkipped) {
    WordDatabase database;
    // Character 10 of the built word is its one-digit number, after 6 characters for the word tag
    // and 4 for the ID tag, so the replacement puts "two" there.
    const std::string text = "<words>\n<category id=\"1\"" + names("c") + ">\n<episode id=\"1\"" +
                             names("e") + ">\n" + wordElement("word", 1, "apple") + "\n" +
                             wordElement("word", 0, "x").replace(10, 1, "two") + "\n" +
                             wordElement("word", 3, "lion") + "\n</episode></category></words>";
    database.LoadXML(text, "fixture.xml");
    ASSERT_EQ(database.issues().size(), 1u);
    EXPECT_EQ(database.issues()[0].file, "fixture.xml");
    EXPECT_EQ(database.issues()[0].line, 5);
    EXPECT_THAT(database.issues()[0].reason, ::testing::HasSubstr("\"two\""));
    ASSERT_EQ(database.words().size(), 2u);
    EXPECT_EQ(database.getWord(2).english, "lion");
}

// Unlike a bad number, a missing text does not cost the record. Each absent column makes its own
// issue, in column order, so the first one names L_1.
TEST(WordDatabaseTest, MissingLanguageTextIsReportedAndLeftEmpty) {
    WordDatabase database;
    database.LoadXML("<words>\n<category id=\"1\" L_0=\"only\"/></words>", "Words/words");
    ASSERT_EQ(database.categorys().size(), 1u);
    EXPECT_EQ(database.categorys()[0].english, "only");
    EXPECT_EQ(database.categorys()[0].turkish, "");
    ASSERT_EQ(database.issues().size(), 10u);  // L_1 to L_10
    EXPECT_EQ(database.issues()[0].line, 2);
    EXPECT_THAT(database.issues()[0].reason, ::testing::HasSubstr("L_1"));
}

TEST(WordDatabaseTest, LoadReadsBothResourcesAndReportsAMissingOne) {
    std::map<std::string, std::string> resources = {{"Words/words", fixtureWords()}};
    WordDatabase database;
    database.load([&](const std::string& path) -> std::optional<std::string> {
        const auto found = resources.find(path);
        if (found == resources.end()) return std::nullopt;
        return found->second;
    });
    EXPECT_EQ(database.words().size(), 4u);
    ASSERT_EQ(database.issues().size(), 1u);
    EXPECT_EQ(database.issues()[0].file, "Words/words2");
    EXPECT_EQ(database.issues()[0].line, 0);
}

// The given function is asked for Words/Images/ plus the English text, without an extension. Only
// apple exists, so the other three come back in word order.
TEST(WordDatabaseTest, GorselTestLogsTheWordsWithoutPicture) {
    const WordDatabase database = loadedFixture();
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(10);
    sink->set_pattern("%v");
    spdlog::logger log("test", sink);
    const auto missing = database.gorselTest(
        [](const std::string& path) { return path == "Words/Images/apple"; }, log);
    EXPECT_THAT(missing, ElementsAre("pear", " spaced ", "lion"));
    std::vector<std::string> lines = sink->last_formatted();
    // spdlog ends each formatted message with a line break, which has to go before the comparison.
    for (auto& line : lines) line.erase(line.find_last_not_of("\r\n") + 1);
    EXPECT_THAT(lines, ElementsAre("Görsel Kontrolü başlıyor!",
                                   "Görseli bulunmayanlar: , pear,  spaced , lion",
                                   "Görsel Kontrolü tamamlandı!"));
}

// Blanks may surround the number but not split it, and a single sign may lead it. A value outside
// the 32-bit range gives no result instead of wrapping.
TEST(WordNumberTest, ParsesThirtyTwoBitDecimalsOnly) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // The smallest value is written as a subtraction because the literal 2147483648 does not fit
    // an int before the minus applies.
    const Case cases[] = {{"12", 12},
                          {" 12\n", 12},
                          {"+7", 7},
                          {"-3", -3},
                          {"2147483647", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"2147483648", std::nullopt},
                          {"1a", std::nullopt},
                          {"", std::nullopt},
                          {"  ", std::nullopt},
                          {"+-1", std::nullopt},
                          {"0x10", std::nullopt},
                          {"1 2", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parseWordNumber(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace wordsky
