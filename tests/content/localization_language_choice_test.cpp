/*
 * Checks how the interface language is chosen, stored and applied to texts. A LanguageChoice is
 * built from text tables, a preference store and a device language, and the tests compare the
 * index it reports with the one it sets in the tables and with what is left in the store.
 * HubTextTest loads two small tables to check text lookup and label case conversion. The last test
 * checks the names read from word, category and episode records, which follow the stored
 * preferences and not the current interface language.
 */
#include <gtest/gtest.h>

#include "content/language_choice.h"
#include "content/language_index.h"
#include "content/localization_label.h"
#include "content/words_records.h"
#include "localization_test_support.h"

namespace wordsky {
namespace {

using testing::MapPreferences;

// One index selects the device value, the display name and the record field, so all three must
// stay in the same order. Slot 6 is the odd one: its device value and name are Unknown, yet its
// record field is "azeri".
TEST(LanguageIndex, NamesFieldsAndDeviceValuesFollowTheLanguageTable) {
    struct Row {
        int index;
        DeviceLanguage device;
        std::string_view name;
        std::string_view field;
    };
    const std::vector<Row> rows{
        {0, DeviceLanguage::English, "English", "english"},
        {1, DeviceLanguage::Turkish, "Turkish", "turkish"},
        {2, DeviceLanguage::German, "German", "german"},
        {3, DeviceLanguage::Russian, "Russian", "russian"},
        {4, DeviceLanguage::Spanish, "Spanish", "spanish"},
        {5, DeviceLanguage::Italian, "Italian", "italian"},
        {6, DeviceLanguage::Unknown, "Unknown", "azeri"},
        {7, DeviceLanguage::French, "French", "french"},
        {8, DeviceLanguage::Dutch, "Dutch", "dutch"},
        {9, DeviceLanguage::Arabic, "Arabic", "arabic"},
        {10, DeviceLanguage::Ukrainian, "Ukrainian", "ukrainian"},
    };
    // The loop walks just the rows listed here, so without this check a language added to the
    // table would go untested. It also keeps the row indexes within the table.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLanguageCount));
    for (const auto& row : rows) {
        EXPECT_EQ(languageTable()[row.index], row.device) << row.index;
        EXPECT_EQ(languageName(row.index), row.name) << row.index;
        EXPECT_EQ(languageRecordField(row.index), row.field) << row.index;
    }
    // The indexes just outside 0 to 10 give an empty name.
    EXPECT_EQ(languageName(-1), "");
    EXPECT_EQ(languageName(11), "");
}

// The language part before "_" or "-" decides, in either case; region, encoding and modifier have
// no effect, so "AR_EG" is Arabic. Japanese and Norwegian are recognised although the language
// table has no slot for them, while "az_AZ" gives Unknown, the value that sits in slot 6.
TEST(LanguageIndex, DeviceLanguageFromLocale) {
    const std::vector<std::pair<std::string_view, DeviceLanguage>> cases{
        {"de_DE.UTF-8", DeviceLanguage::German}, {"tr-TR", DeviceLanguage::Turkish},
        {"uk", DeviceLanguage::Ukrainian},       {"AR_EG", DeviceLanguage::Arabic},
        {"nl_BE@euro", DeviceLanguage::Dutch},   {"ja_JP.UTF-8", DeviceLanguage::Japanese},
        {"nb_NO", DeviceLanguage::Norwegian},    {"az_AZ", DeviceLanguage::Unknown},
        {"C", DeviceLanguage::Unknown},          {"", DeviceLanguage::Unknown},
    };
    for (const auto& [locale, device] : cases) {
        EXPECT_EQ(deviceLanguageFromLocale(locale), device) << locale;
    }
}

// One start: the preferences found in the store, the device language, and the language index that
// must result.
struct StartCase {
    std::map<std::string, int> stored;
    DeviceLanguage device;
    int expected;
};

// The order of precedence is the stored choice if its flag is 1, then the device language, then
// English. The flag alone is enough to shut out the device language: with no stored index, a
// German device still starts at 0.
TEST(LanguageChoice, StartUpChoiceIsNotStored) {
    const std::vector<StartCase> cases{
        {{}, DeviceLanguage::German, 2},
        {{}, DeviceLanguage::Ukrainian, 10},
        {{}, DeviceLanguage::Japanese, 0},  // not in the table
        {{}, DeviceLanguage::Unknown, 0},   // unknown is English at start
        // a stored choice wins over a changed device language
        {{{"nativeLanguageSelected", 1}, {"nativeLanguage", 9}}, DeviceLanguage::German, 9},
        {{{"nativeLanguageSelected", 1}}, DeviceLanguage::German, 0},
        // a native language without the selected flag is ignored
        {{{"nativeLanguageSelected", 0}, {"nativeLanguage", 9}}, DeviceLanguage::German, 2},
    };
    // Tables and preferences are created anew for each case, so nothing from an earlier start can
    // affect the next.
    for (const auto& c : cases) {
        LocalizationTables tables;
        MapPreferences prefs;
        prefs.values = c.stored;
        // Construction alone makes the choice; the object is const and no setter is called. The
        // constructor must also pass the index on to the tables, because text lookup there depends
        // on their current language.
        const LanguageChoice hub(tables, prefs, c.device);
        EXPECT_EQ(hub.getLanguage(), c.expected) << deviceLanguageName(c.device);
        EXPECT_EQ(tables.currentLanguageID(), c.expected);
        // Comparing the whole map catches an added key as well as a changed value.
        EXPECT_EQ(prefs.values, c.stored) << "the start-up choice must not be stored";
    }
}

// setSystemLanguage looks the device language up again and stores the result with the flag. A
// fallback is stored too: Japanese is saved as 0, so later starts treat English as chosen.
TEST(LanguageChoice, FirstRunChoiceIsStored) {
    const std::vector<std::pair<DeviceLanguage, int>> cases{
        {DeviceLanguage::German, 2},
        {DeviceLanguage::Arabic, 9},
        {DeviceLanguage::Japanese, 0},
        {DeviceLanguage::Unknown, 6},  // the first-run lookup finds Unknown in slot 6
    };
    for (const auto& [device, expected] : cases) {
        LocalizationTables tables;
        MapPreferences prefs;
        LanguageChoice hub(tables, prefs, device);
        hub.setSystemLanguage();
        EXPECT_EQ(hub.getLanguage(), expected) << deviceLanguageName(device);
        // The map must hold exactly these two keys. The index without the flag would be ignored at
        // the next start.
        const std::map<std::string, int> stored{{"nativeLanguage", expected},
                                                {"nativeLanguageSelected", 1}};
        EXPECT_EQ(prefs.values, stored) << deviceLanguageName(device);
    }
}

// The preferences outlive both runs while the tables are rebuilt, so the store is the one thing
// that carries German, index 2, into a run on a French device.
TEST(LanguageChoice, LaterRunsKeepTheStoredLanguage) {
    MapPreferences prefs;
    {
        // The inner scope ends the first run, object and tables, before the second begins.
        LocalizationTables tables;
        LanguageChoice firstRun(tables, prefs, DeviceLanguage::German);
        firstRun.setSystemLanguage();
    }
    LocalizationTables tables;
    const LanguageChoice laterRun(tables, prefs, DeviceLanguage::French);
    EXPECT_EQ(laterRun.getLanguage(), 2);
}

// setLanguage changes the current language alone, while setLanguagePermanent also writes the index
// and the flag.
TEST(LanguageChoice, SetLanguageIsForThisRunOnly) {
    LocalizationTables tables;
    MapPreferences prefs;
    LanguageChoice hub(tables, prefs, DeviceLanguage::English);
    hub.setLanguage(4);
    EXPECT_EQ(hub.getLanguage(), 4);
    // With the store still empty, the next start would go by the device language again.
    EXPECT_TRUE(prefs.values.empty());
    hub.setLanguagePermanent(7);
    EXPECT_EQ(hub.getLanguage(), 7);
    EXPECT_EQ(prefs.values.at("nativeLanguage"), 7);
    EXPECT_EQ(prefs.values.at("nativeLanguageSelected"), 1);
}

// Loads an English and a Turkish table for the text tests. The Turkish one lacks "agree" and holds
// blank, empty and "Undefined" values, so each way a text can count as missing is covered.
class HubTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // loadDocuments returns how many documents were loaded. A fatal failure here makes the
        // test framework skip the test body, so no test runs on half-loaded tables.
        ASSERT_EQ(tables.loadDocuments({
                      R"(<Language ID="0" LANG="English">
                           <Text key="agree">I agree</Text>
                           <Text key="title">  Victory!	</Text>
                           <Text key="wide">&#xA0;&#x3000;Wide&#x2003;</Text>
                         </Language>)",
                      R"(<Language ID="1" LANG="Turkish">
                           <Text key="title">Zafer!</Text>
                           <Text key="marked">Undefined</Text>
                           <Text key="shouted"> UNDEFINED </Text>
                           <Text key="blank">   </Text>
                           <Text key="empty"></Text>
                           <Text key="lowered">undefined</Text>
                         </Language>)",
                  }),
                  2);
    }

    // The framework builds a new fixture for each test, so a language set in one test does not
    // reach the next.
    LocalizationTables tables;
    MapPreferences prefs;
};

// The value is trimmed before it is judged, so " UNDEFINED " counts as missing and "   " as empty.
// The placeholder is the key with "_" on both sides, which turns the empty key into "__".
TEST_F(HubTextTest, MissingAndUndefinedTextsShowTheKeyBetweenUnderscores) {
    LanguageChoice hub(tables, prefs, DeviceLanguage::English);
    struct Case {
        int language;
        std::string key;
        std::string expected;
    };
    const std::vector<Case> cases{
        {0, "agree", "I agree"},     {0, "title", "Victory!"},  // trimmed
        {0, "wide", "Wide"},                                    // Unicode white space trimmed too
        {1, "agree", "_agree_"},                                // missing from the Turkish table
        {1, "marked", "_marked_"},   {1, "shouted", "_shouted_"},
        {1, "blank", "_blank_"},     {1, "empty", "_empty_"},
        {1, "lowered", "undefined"},  // only the two spellings count as missing
        {1, "title", "Zafer!"},      {1, "", "__"},
    };
    for (const auto& c : cases) {
        // The language must be set before the lookup, since GetText takes no language and reads
        // the current one.
        hub.setLanguage(c.language);
        EXPECT_EQ(hub.GetText(c.key), c.expected) << c.language << " " << c.key;
    }
}

// The two flags ask for upper and lower case, in that order. Conversion comes after the lookup, so
// the placeholder of a missing text is converted as well: "_agree_" becomes "_AGREE_".
TEST_F(HubTextTest, LabelTextIsConvertedByTheInterfaceLanguage) {
    LanguageChoice hub(tables, prefs, DeviceLanguage::English);
    hub.setLanguage(1);
    EXPECT_EQ(labelText(hub, "title", false, false), "Zafer!");
    EXPECT_EQ(labelText(hub, "title", true, false), "ZAFER!");
    EXPECT_EQ(labelText(hub, "title", true, true), "ZAFER!");  // upper wins
    EXPECT_EQ(labelText(hub, "title", false, true), "zafer!");
    EXPECT_EQ(labelText(hub, "agree", true, false), "_AGREE_");
    // The same hub now gives the English text, so the language is read at each call.
    hub.setLanguage(0);
    EXPECT_EQ(labelText(hub, "agree", true, false), "I AGREE");
}

// The three records share one list of names, so a single expected value serves them all. The store
// is changed after the hub is built, and the hub must read the new values at each call.
TEST(LanguageChoice, RecordTextsFollowTheStoredLanguagesAndAreUndefinedOutOfRange) {
    const ColumnTexts names{"apple", "elma",  "Apfel", "яблоко", "manzana", "mela",
                            "alma",  "pomme", "appel", "تفاحة",  "яблуко"};
    const Word word(0, 0, 0, names);
    const Category category(0, names);
    const Episode episode(0, 0, names);
    LocalizationTables tables;
    MapPreferences prefs;
    const LanguageChoice hub(tables, prefs, DeviceLanguage::English);

    // Missing preferences read as English.
    EXPECT_EQ(hub.getWordNativeLanguage(word), "apple");
    EXPECT_EQ(hub.getWordTargetLanguage(word), "apple");

    // The target runs against the native index, from 12 down to -2, so both pass through valid and
    // invalid values. Native 3 expects "яблоко" and target 7 "pomme"; native 12 gives target -2,
    // and both expect "undefined".
    for (int native = -2; native <= 12; ++native) {
        prefs.values["nativeLanguage"] = native;
        prefs.values["targetLanguage"] = 10 - native;
        // The range test has to come first, because indexing the names with -2 or 12 would read
        // outside them.
        const auto expect = [&](int language) {
            return isLanguageIndex(language) ? names[language] : std::string("undefined");
        };
        EXPECT_EQ(hub.getWordNativeLanguage(word), expect(native)) << native;
        EXPECT_EQ(hub.getCategoryNativeLanguage(category), expect(native)) << native;
        EXPECT_EQ(hub.getEpisodeNativeLanguage(episode), expect(native)) << native;
        EXPECT_EQ(hub.getWordTargetLanguage(word), expect(10 - native)) << native;
        EXPECT_EQ(hub.getCategoryTargetLanguage(category), expect(10 - native)) << native;
        EXPECT_EQ(hub.getEpisodeTargetLanguage(episode), expect(10 - native)) << native;
    }
}

}  // namespace
}  // namespace wordsky
