// Episodes that cannot be played as they stand: unknown ids, missing, empty or broken word
// lists, and lists of fewer than three different words, on a small word database.
#include <set>

#include "core/words_system.h"
#include "solo/solo_rules.h"
#include "solo_test_support.h"

namespace wordsky {
namespace {

using solo_test::LogLines;
using solo_test::SoloGame;
using solo_test::SoloOptions;

/// A word record of the word file with the same text in all eleven columns.
std::string word(int id, const std::string& text) {
    // The text goes in unescaped, so it must not contain characters that XML reserves. Columns are
    // numbered from 0.
    std::string xml = "<word><ID>" + std::to_string(id) + "</ID>";
    for (int column = 0; column < kWordColumnCount; ++column)
        xml += "<L_" + std::to_string(column) + ">" + text + "</L_" + std::to_string(column) + ">";
    return xml + "</word>";
}

// Builds the name attributes with a leading space before each, so the result can be appended
// straight after another attribute or the element's name.
std::string names(const std::string& text) {
    std::string attributes;
    for (int column = 0; column < kWordColumnCount; ++column)
        attributes += " L_" + std::to_string(column) + "=\"" + text + "\"";
    return attributes;
}

/// Words "lion", "tiger", "bear", "rat" in one category; the episodes' lists: 1 two
/// different words (one twice), 2 one word, 3 empty, 4 an unknown word, 5 none at all.
void writeSmallDatabase(const harness::TempDir& dir, int wordCount = 4) {
    // wordCount indexes this array, so it may be at most 4; a smaller count leaves out words from
    // the end, and 2 keeps lion and tiger.
    const char* texts[] = {"lion", "tiger", "bear", "rat"};
    std::string words = "<words><category id=\"1\"" + names("ALL") + "/>";
    words += "<category id=\"2\"" + names("ANIMALS") + ">";
    words += "<episode id=\"1\"" + names("ANIMALS 1") + ">";
    for (int i = 0; i < wordCount; ++i) words += word(i + 1, texts[i]);
    words += "</episode>";
    // These episodes are declared here without words of their own, so they exist in the database,
    // and what they contain depends on the lists in words2.xml.
    for (int e = 2; e <= 5; ++e)
        words += "<episode id=\"" + std::to_string(e) + "\"" + names("ANIMALS") + "/>";
    words += "</category></words>";
    dir.write("Words/words.xml", words);
    // Episode 5 is left out of the lists on purpose, which makes a missing list differ from the
    // empty one of episode 3.
    dir.write("Words/words2.xml",
              "<words><episode id=\"1\"><word><ID>1</ID></word><word><ID>2</ID></word>"
              "<word><ID>1</ID></word></episode>"
              "<episode id=\"2\"><word><ID>3</ID></word></episode>"
              "<episode id=\"3\"></episode>"
              "<episode id=\"4\"><word><ID>1</ID></word><word><ID>40</ID></word></episode>"
              "</words>");
}

TEST(GameEpisodes, AnEpisodeThatCannotBePlayedGoesBackToTheMenuWithOneLogLine) {
    // The game counts from 0 while the files count from 1: episode 2 here is the file's episode 3
    // with the empty list, and word 40 of the file's episode 4 is reported as 39.
    const struct {
        int episode;
        const char* why;
    } cases[] = {{-1, "is not in the word database"},
                 {57, "is not in the word database"},
                 {2, "is empty"},
                 {3, "names the unknown word 39"},
                 {4, "has no word list"}};
    harness::TempDir roots;
    writeSmallDatabase(roots);
    for (const auto& c : cases) {
        SoloOptions o;
        o.episode = c.episode;
        o.extraRoots = {roots.path()};
        SoloGame s(o);
        // Set up before the game opens, so that a line logged during the opening is caught as
        // well.
        LogLines log;
        ASSERT_TRUE(s.open()) << c.episode;
        EXPECT_TRUE(s.h->runUntil([&] { return s.world().currentSceneName() == scene::MainMenu; }))
            << c.episode;
        const auto lines = log.with("Game: cannot play");
        // Exactly one line is required, both to rule out repeated reports and because the next
        // check reads the first element.
        ASSERT_EQ(lines.size(), 1u) << c.episode;
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        EXPECT_EQ(s.h->server().countEmitted("iClickedSingleFalse"), 0);
    }
}

TEST(GameEpisodes, AListOfFewerThanThreeWordsTakesItsOtherPicturesFromTheDatabase) {
    harness::TempDir roots;
    writeSmallDatabase(roots);
    // Episode 0 has two different words and must borrow at least one picture; episode 1 has one
    // word and must borrow two.
    for (int episode : {0, 1}) {
        SoloOptions o;
        o.episode = episode;
        o.ads = {{"failLoads", true}};
        o.extraRoots = {roots.path()};
        SoloGame s(o);
        ASSERT_TRUE(s.open());
        Game& g = s.game();
        // The set removes duplicates, so its size is the number of different words whatever the
        // game's own list holds.
        const std::set<std::int32_t> own(g.orjKelimeler.begin(), g.orjKelimeler.end());
        int answers = 0;
        while (!g.kelimeler.empty()) {
            ASSERT_TRUE(s.waitRound()) << episode;
            std::set<std::int32_t> shown;
            for (int place = 1; place <= 3; ++place)
                shown.insert(g.picture(place).getComponent<SpriteTouch>()->wordID);
            EXPECT_EQ(shown.size(), 3u);
            EXPECT_TRUE(own.count(g.rand)) << "the target is the episode's";
            s.tapPlace(g.truePlace);
            ++answers;
        }
        // Two correct answers are needed per word. Episode 0 lists three entries but two different
        // words, so it takes 4 answers and not 6; episode 1 takes 2.
        EXPECT_EQ(answers, 2 * static_cast<int>(own.size())) << "a word listed twice is one word";
        EXPECT_TRUE(s.h->runUntil([&] { return g.gameOver; }, 2.0));
    }
}

TEST(GameEpisodes, ADatabaseOfFewerThanThreeWordsOpensNoEpisode) {
    harness::TempDir roots;
    // With only lion and tiger in the file, a round of three different pictures is impossible
    // whatever the episode's list says.
    writeSmallDatabase(roots, 2);
    SoloOptions o;
    o.extraRoots = {roots.path()};
    SoloGame s(o);
    LogLines log;
    ASSERT_TRUE(s.open());
    EXPECT_TRUE(s.h->runUntil([&] { return s.world().currentSceneName() == scene::MainMenu; }));
    EXPECT_EQ(log.with("fewer than three words").size(), 1u);
    const WordDatabase& words = s.world().services().get<WordsSystem>().database();
    // Words 0 and 1 are the only two in this database, so there is nothing left for the pool to
    // offer.
    EXPECT_TRUE(distractorPool(words, {0, 1}).empty());
}

TEST(SoloRules, TimeIsMinutesAndSecondsWithoutPaddingAndPointsFollowTheWait) {
    // Seconds are written without a leading zero: 65 s is one minute and five seconds and gives
    // 1:5, not 1:05.
    const std::pair<int, const char*> times[] = {{0, "0:0"},  {5, "0:5"},  {59, "0:59"},
                                                 {60, "1:0"}, {65, "1:5"}, {600, "10:0"}};
    for (const auto& [seconds, text] : times) EXPECT_EQ(timeConvert(seconds), text) << seconds;
    // The pairs sit on both sides of the limits 2.2, 3 and 5 s. A wait exactly on a limit already
    // earns the lower amount, and even a very long wait still earns 1.
    const std::pair<float, int> points[] = {{0.0f, 8}, {2.19f, 8}, {2.2f, 5}, {2.99f, 5},
                                            {3.0f, 3}, {4.99f, 3}, {5.0f, 1}, {60.0f, 1}};
    for (const auto& [wait, expected] : points) EXPECT_EQ(pointsForAnswer(wait), expected) << wait;
}

}  // namespace
}  // namespace wordsky
