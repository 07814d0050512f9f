/*
 * Follows a language file from XML text to a looked-up string. parseLanguageXml turns one document
 * into an ID, a name and an ordered list of entries; loadDocuments and loadFiles add such
 * languages until one fails and return how many were added. GetText then searches the tables whose
 * ID equals the current language and answers "Undefined" when it finds no entry.
 */
#include "content/localization_tables.h"

#include <gtest/gtest.h>

namespace wordsky {
namespace {

// The parser reads the ID despite the spaces around it and accepts any element name for an entry.
// It decodes entities and CDATA but keeps the padding of a value, so trimming is left to the
// caller. An entry without a key stays in the list under an empty key.
TEST(LanguageFileParser, ReadsRootAttributesAndEntriesInFileOrder) {
    const auto language = parseLanguageXml(R"(<?xml version="1.0" encoding="utf-8"?>
        <Language ID=" 3 " LANG="Russian">
          <Text key="okay">ОК</Text>
          <!-- a comment is not an entry -->
          <Anything key="score">Счёт &amp; очки</Anything>
          <Text key="tag"><![CDATA[<color=#FFCE00>]]></Text>
          <Text key="spaced">  padded  </Text>
          <Text>no key</Text>
        </Language>)");
    // Stops the test here on a failed parse, since the lines below dereference the result.
    ASSERT_TRUE(language);
    EXPECT_EQ(language->languageID, 3);
    EXPECT_EQ(language->languageString, "Russian");
    // The size is checked first so that the loop cannot index past the end of the list.
    ASSERT_EQ(language->textKeyValueList.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> expected{{"okay", "ОК"},
                                                                    {"score", "Счёт & очки"},
                                                                    {"tag", "<color=#FFCE00>"},
                                                                    {"spaced", "  padded  "},
                                                                    {"", "no key"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(language->textKeyValueList[i].key, expected[i].first);
        EXPECT_EQ(language->textKeyValueList[i].value, expected[i].second);
    }
}

// Each broken text must give no language and a message. "1x" shows that the whole ID must be a
// number, not just its first characters.
TEST(LanguageFileParser, RejectsResourceErrors) {
    const std::vector<std::string> broken{
        "",
        "<Language ID=\"1\" LANG=\"Turkish\">",              // not closed
        "<Texts ID=\"1\"><Text key=\"a\">b</Text></Texts>",  // wrong root
        "<Language LANG=\"Turkish\"/>",                      // no ID
        "<Language ID=\"one\" LANG=\"Turkish\"/>",           // non-numeric ID
        "<Language ID=\"1x\" LANG=\"Turkish\"/>",
        "<Language ID=\"\" LANG=\"Turkish\"/>",
    };
    for (const auto& xml : broken) {
        // A new string for each text keeps an earlier message from satisfying the check below.
        std::string error;
        EXPECT_FALSE(parseLanguageXml(xml, &error)) << xml;
        EXPECT_FALSE(error.empty()) << xml;
    }
}

// The German document is valid but comes after the broken one, so it must not be added. The
// language loaded before the failure stays usable.
TEST(LocalizationTables, LoadingStopsAtTheFirstBrokenFile) {
    LocalizationTables tables;
    const int loaded = tables.loadDocuments({
        R"(<Language ID="0" LANG="English"><Text key="okay">Okay</Text></Language>)",
        R"(<Language ID="x" LANG="Turkish"><Text key="okay">Tamam</Text></Language>)",
        R"(<Language ID="2" LANG="German"><Text key="okay">OK</Text></Language>)",
    });
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(tables.languages().size(), 1u);
    EXPECT_EQ(tables.languages()[0].languageString, "English");
    // ID 2 belongs to the German document that was never reached, so the lookup finds no table.
    tables.setCurrentLanguageID(2);
    EXPECT_EQ(tables.GetText("okay"), "Undefined");
}

// A file that cannot be read ends loading just as a broken document does: the count is 0 and no
// table is added.
TEST(LocalizationTables, MissingFileStopsLoading) {
    LocalizationTables tables;
    EXPECT_EQ(tables.loadFiles({"/nonexistent/Languages/English.xml"}), 0);
    EXPECT_TRUE(tables.languages().empty());
}

// Tables are matched by their ID, not by their position, and two of them may share one. They are
// searched in load order and their entries in file order: "okay" stops at the first entry of the
// first table, while "extra" is found in the third table, which also has ID 0.
TEST(LocalizationTables, LooksUpTheFirstExactMatchInTablesOfTheCurrentLanguage) {
    LocalizationTables tables;
    ASSERT_EQ(tables.loadDocuments({
                  R"(<Language ID="0" LANG="English">
                       <Text key="okay">Okay</Text><Text key="okay">Second okay</Text>
                     </Language>)",
                  R"(<Language ID="1" LANG="Turkish"><Text key="okay">Tamam</Text></Language>)",
                  R"(<Language ID="0" LANG="English extra">
                       <Text key="extra"> Extra </Text><Text key="okay">Later okay</Text>
                     </Language>)",
              }),
              3);
    struct Case {
        int language;
        std::string key;
        std::string expected;
    };
    const std::vector<Case> cases{
        {0, "okay", "Okay"},       // first entry of the first table wins
        {0, "extra", " Extra "},   // found in a later table of the same language, untrimmed
        {0, "Okay", "Undefined"},  // keys are case-sensitive
        {1, "okay", "Tamam"},     {1, "extra", "Undefined"},  // no fallback to another language
        {7, "okay", "Undefined"},                             // no table serves French
    };
    for (const auto& c : cases) {
        // GetText reads this setting, so it must be changed before each lookup.
        tables.setCurrentLanguageID(c.language);
        EXPECT_EQ(tables.GetText(c.key), c.expected) << c.language << " " << c.key;
    }
}

}  // namespace
}  // namespace wordsky
