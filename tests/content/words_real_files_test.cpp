// Checks over the committed word files and the media the build generates from them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "content/language_index.h"
#include "content/words_content_plan.h"
#include "content/words_database.h"
#include "content/words_resource_files.h"

namespace wordsky {
namespace {

namespace fs = std::filesystem;

// The files are read once, on the first call, and the tests here share the result. It is const, so
// no test can change what another sees; the lambda lets load() run before that.
const WordDatabase& realDatabase() {
    static const WordDatabase database = [] {
        WordDatabase loaded;
        loaded.load(folderTextLookup({WORDSKY_RESOURCES_DIR}));
        return loaded;
    }();
    return database;
}

// Once ids run 0, 1, 2 and so on, position and id are the same number. Later tests rely on this
// when they pass an episode id to getCategoryID, which takes a position. A gap in the file numbers
// would break that even though loading succeeds.
TEST(RealWordFilesTest, LoadWithoutIssuesAndNumberRecordsByPosition) {
    const WordDatabase& db = realDatabase();
    for (const auto& issue : db.issues())
        ADD_FAILURE() << issue.file << ":" << issue.line << ": " << issue.reason;
    ASSERT_GE(db.words().size(), 700u);
    for (std::size_t i = 0; i < db.words().size(); ++i)
        ASSERT_EQ(db.words()[i].id, static_cast<int>(i));
    for (std::size_t i = 0; i < db.categorys().size(); ++i)
        ASSERT_EQ(db.categorys()[i].id, static_cast<int>(i));
    ASSERT_EQ(db.episodes().size(), db.episodeWords().size());
    for (std::size_t i = 0; i < db.episodes().size(); ++i) {
        ASSERT_EQ(db.episodes()[i].id, static_cast<int>(i));
        ASSERT_EQ(db.episodeWords()[i].id, static_cast<int>(i));
    }
}

// Pins the category ids: 0 for all words, 16 for the bonus, 17 to 22 for the six levels and the
// rest of 1 to 36 for themes. Moving a category in the files shifts these ids and fails here.
TEST(RealWordFilesTest, TreeHasTheShapeOfTheEpisodeMap) {
    const WordDatabase& db = realDatabase();
    ASSERT_GE(db.categorys().size(), 37u);
    EXPECT_EQ(db.getCategory(0).english, "ALL WORDS");
    EXPECT_EQ(db.getCategory(16).english, "BONUS");
    const char* levels[] = {"A1 LEVEL", "A2 LEVEL", "B1 LEVEL", "B2 LEVEL", "C1 LEVEL", "C2 LEVEL"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(db.getCategory(17 + i).english, levels[i]);
    std::set<std::string> levelNames(std::begin(levels), std::end(levels));
    levelNames.insert("BONUS");

    // Reading an absent key through operator[] gives 0, so a category without episodes or words
    // needs no special case below.
    std::map<int, int> episodesOf;
    std::map<int, int> homeWordsOf;
    for (const Episode& episode : db.episodes()) ++episodesOf[episode.category_id];
    for (const Word& word : db.words()) ++homeWordsOf[word.category_id];
    for (const Category& category : db.categorys()) {
        for (int column = 0; column < kWordColumnCount; ++column) {
            EXPECT_FALSE(category.text(column).empty()) << category.english << " column " << column;
        }
        if (category.id == 0) continue;
        // Categories past 36 only get the check above that no text is empty.
        if (category.id > 36) continue;
        EXPECT_GT(episodesOf[category.id], 0) << category.english;
        const bool level = levelNames.count(category.english) != 0;
        // Works in both directions: a level or bonus name needs an id from 16 to 22, and an id in
        // that range needs such a name.
        EXPECT_EQ(level, category.id >= 16 && category.id <= 22) << category.english;
        // Themes are the home of their words; level episodes only point at words elsewhere.
        if (level)
            EXPECT_EQ(homeWordsOf[category.id], 0) << category.english;
        else
            EXPECT_GT(homeWordsOf[category.id], 0) << category.english;
    }
    EXPECT_EQ(episodesOf[0], 0);
    EXPECT_EQ(homeWordsOf[0], 0);
}

// A set drops repeats, so a list that plays a word twice has more entries than its set.
TEST(RealWordFilesTest, EveryEpisodePlaysSixToTwelveDistinctKnownWords) {
    const WordDatabase& db = realDatabase();
    const auto wordCount = static_cast<std::int32_t>(db.words().size());
    std::set<std::int32_t> levelWords;
    for (const EpisodeWords& entry : db.episodeWords()) {
        const std::set<std::int32_t> distinct(entry.words.begin(), entry.words.end());
        EXPECT_EQ(distinct.size(), entry.words.size()) << "episode " << entry.id;
        EXPECT_GE(distinct.size(), 6u) << "episode " << entry.id;
        EXPECT_LE(entry.words.size(), 12u) << "episode " << entry.id;
        for (std::int32_t id : entry.words)
            EXPECT_TRUE(id >= 0 && id < wordCount) << "episode " << entry.id;
        const int category = db.getCategoryID(entry.id);
        // The bonus, category 16, is left out: the six levels must cover the vocabulary without
        // it.
        if (category >= 17 && category <= 22)
            levelWords.insert(entry.words.begin(), entry.words.end());
    }
    // Equal sizes are proof enough, because the set holds no id twice and the loop checked each
    // id's range: 700 distinct ids among 700 words are all of them.
    EXPECT_EQ(levelWords.size(), db.words().size()) << "the levels cover the whole vocabulary";
}

// Ties the two word files together: the tree says where a word lives, the list says what an
// episode plays, and they must agree on each word.
TEST(RealWordFilesTest, ThemeEpisodesPlayTheirOwnWords) {
    const WordDatabase& db = realDatabase();
    for (const Word& word : db.words()) {
        const auto& list = db.getEpisodeWords(word.episode_id);
        EXPECT_THAT(list, ::testing::Contains(word.id)) << word.english;
        EXPECT_EQ(db.getEpisode(word.episode_id).category_id, word.category_id) << word.english;
    }
}

TEST(RealWordFilesTest, NoRoundShowsTwoWordsOfTheSameName) {
    const WordDatabase& db = realDatabase();
    for (const EpisodeWords& entry : db.episodeWords()) {
        for (std::size_t i = 0; i < entry.words.size(); ++i) {
            // Starting after i compares each pair once and no word with itself: 12 words make 66
            // pairs.
            for (std::size_t j = i + 1; j < entry.words.size(); ++j) {
                EXPECT_FALSE(namesClash(db.getWord(entry.words[i]).texts(),
                                        db.getWord(entry.words[j]).texts()))
                    << "episode " << entry.id << ": " << db.getWord(entry.words[i]).english << " / "
                    << db.getWord(entry.words[j]).english;
            }
        }
    }
}

// Media paths use the English text as it stands, so fileSafeEnglish must have nothing to change in
// it. Lower-casing before the duplicate check keeps two words from sharing a file where the file
// system ignores case.
TEST(RealWordFilesTest, EnglishTextsAreUniqueSafeFileNamesAndEveryNameIsThere) {
    std::set<std::string> seen;
    for (const Word& word : realDatabase().words()) {
        EXPECT_EQ(fileSafeEnglish(word.english), word.english);
        std::string lower = word.english;
        // tolower is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(lower).second) << word.english;
        for (int column = 0; column < kWordColumnCount; ++column) {
            EXPECT_FALSE(word.text(column).empty()) << word.english << " column " << column;
        }
    }
}

TEST(GeneratedMediaTest, EveryWordHasAPictureAndASoundInEveryLanguage) {
    const fs::path generated = WORDSKY_GENERATED_DIR;
    // The media are made by a separate build step, so their absence skips the test instead of
    // failing it.
    if (!fs::exists(generated / "Words")) {
        GTEST_SKIP() << generated.string() << "/Words does not exist: run tools/build-content "
                     << fs::path(WORDSKY_BINARY_DIR).string();
    }
    int missing = 0;
    for (const Word& word : realDatabase().words()) {
        const fs::path picture = generated / "Words/Images" / (word.english + ".png");
        if (!fs::exists(picture)) {
            ADD_FAILURE() << "no picture " << picture.string();
            ++missing;
        } else {
            std::ifstream in(picture, std::ios::binary);
            std::string header(24, '\0');
            in.read(header.data(), 24);
            EXPECT_EQ(header.substr(1, 3), "PNG") << picture.string();
            // A PNG stores its width in four bytes from offset 16, highest first, and the last two
            // suffice up to 65535: bytes 1 and 44 give 300. A file that is too short leaves zeros
            // in the buffer.
            const auto width = (static_cast<unsigned char>(header[18]) << 8) |
                               static_cast<unsigned char>(header[19]);
            EXPECT_GE(width, 136) << picture.string();
        }
        for (int language = 0; language < kLanguageCount; ++language) {
            const fs::path sound =
                generated / "Words/Sounds" / word.english /
                (word.english + "_" + std::string(languageName(language)) + ".ogg");
            // An empty sound file counts as missing, just like an absent one.
            if (fs::exists(sound) && fs::file_size(sound) > 0) continue;
            ADD_FAILURE() << "no sound " << sound.string();
            // Gives up at the 21st gap, missing pictures included, so a failed build does not
            // flood the log with one line per word and language.
            if (++missing > 20) return;
        }
    }
}

TEST(GeneratedMediaTest, CharacterPortraitsAndIconsExist) {
    const fs::path generated = WORDSKY_GENERATED_DIR;
    if (!fs::exists(generated / "Images")) {
        GTEST_SKIP() << generated.string() << "/Images does not exist: run tools/build-content";
    }
    int portraits = 0;
    // Counts only files directly in the folder. If the folder is absent, the iterator throws and
    // the test fails there.
    for (const auto& entry : fs::directory_iterator(generated / "Images/Karakterler")) {
        portraits += entry.path().extension() == ".png" ? 1 : 0;
    }
    EXPECT_GE(portraits, 12);
    for (const char* icon :
         {"star", "heart", "egg", "ruby", "points", "jokerScreenDimming", "jokerWordFreeze",
          "jokerTimeExtension", "Emojis/emoji0", "Tabs/home", "Navigation/back"}) {
        EXPECT_TRUE(fs::exists(generated / "Images/Icons" / (std::string(icon) + ".png"))) << icon;
    }
}

}  // namespace
}  // namespace wordsky
