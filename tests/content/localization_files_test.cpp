/*
 * Checks the shipped language files against the key catalogue, against each other and through the
 * lookup the interface uses. The catalogue in keys.txt is the reference for which keys exist, and
 * the English file is the reference for the placeholders. The first tests parse the XML files
 * directly; the last one loads them all into LocalizationTables and asks a LanguageChoice for each
 * key in each language.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "content/language_choice.h"
#include "content/language_index.h"
#include "content/localization_tables.h"
#include "localization_test_support.h"

namespace wordsky {
namespace {

// Duplicates are kept so that the first test can find them. Lines are not trimmed, so a trailing
// space would become part of the key.
std::vector<std::string> catalogueKeys() {
    std::vector<std::string> keys;
    std::istringstream lines(testing::readFile(testing::resourcesDir() / "Languages" / "keys.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#') continue;
        keys.push_back(line);
    }
    return keys;
}

// The index is used unchecked; callers stay within 0 to kLanguageCount - 1.
std::filesystem::path languageFile(int language) {
    return testing::resourcesDir() / (defaultLanguageFiles()[language] + ".xml");
}

std::optional<Language> loadLanguage(int language) {
    return parseLanguageXml(testing::readFile(languageFile(language)));
}

// Sorted, since a translation may put its placeholders in another order: "{A} and {B}" and "{B}
// and {A}" give the same list. Repeats stay in it, so using one twice where English has it once is
// a difference. Only letters and underscores count between the braces.
std::vector<std::string> placeholders(const std::string& text) {
    static const std::regex placeholder(R"(\{[A-Za-z_]+\})");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
         it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(LanguageFiles, TheCatalogueHasNoDuplicatesAndNamesTheKeysScreensRelyOn) {
    const auto keys = catalogueKeys();
    const std::set<std::string> unique(keys.begin(), keys.end());
    EXPECT_EQ(unique.size(), keys.size());
    for (const char* key :
         {"okay", "error", "notConnected", "tryAgain", "agree", "declined", "privacyPolicyHead",
          "inviteDesc", "changeNickname_priceFree", "victory", "lose", "success"}) {
        EXPECT_TRUE(unique.contains(key)) << key;
    }
}

TEST(LanguageFiles, EveryLanguageServesItsIndexWithExactlyTheCatalogueKeys) {
    const auto keys = catalogueKeys();
    const std::set<std::string> expected(keys.begin(), keys.end());
    for (int language = 0; language < kLanguageCount; ++language) {
        const auto table = loadLanguage(language);
        ASSERT_TRUE(table) << languageFile(language);
        // The file's own ID must equal its position in the list, which catches two files listed in
        // each other's place.
        EXPECT_EQ(table->languageID, language) << languageFile(language);
        std::set<std::string> seen;
        for (const auto& entry : table->textKeyValueList) {
            // insert reports false for a key that is already there, which reveals a duplicate the
            // set itself would hide.
            EXPECT_TRUE(seen.insert(entry.key).second)
                << entry.key << " twice in " << languageFile(language);
            // A value of nothing but white space counts as empty.
            EXPECT_FALSE(trimWhiteSpace(entry.value).empty())
                << entry.key << " is empty in " << languageFile(language);
        }
        std::vector<std::string> missing, extra;
        // set_difference needs both ranges sorted, which std::set guarantees.
        std::set_difference(expected.begin(), expected.end(), seen.begin(), seen.end(),
                            std::back_inserter(missing));
        std::set_difference(seen.begin(), seen.end(), expected.begin(), expected.end(),
                            std::back_inserter(extra));
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(missing.empty()) << languageFile(language) << " misses " << missing.front();
        EXPECT_TRUE(extra.empty()) << languageFile(language) << " has extra " << extra.front();
    }
}

TEST(LanguageFiles, TranslationsKeepThePlaceholdersOfTheEnglishText) {
    const auto english = loadLanguage(kEnglish);
    ASSERT_TRUE(english);
    int withPlaceholders = 0;
    for (int language = 1; language < kLanguageCount; ++language) {
        const auto table = loadLanguage(language);
        ASSERT_TRUE(table);
        for (const auto& source : english->textKeyValueList) {
            const auto wanted = placeholders(source.value);
            // Counts each English text once per language compared; only zero matters, as then the
            // comparisons below would pass without testing anything.
            if (!wanted.empty()) ++withPlaceholders;
            const auto it =
                std::find_if(table->textKeyValueList.begin(), table->textKeyValueList.end(),
                             [&](const TextKeyValue& entry) { return entry.key == source.key; });
            // Must stop the test here, because the next check dereferences the iterator.
            ASSERT_NE(it, table->textKeyValueList.end()) << source.key;
            EXPECT_EQ(placeholders(it->value), wanted)
                << source.key << " in " << languageFile(language);
        }
    }
    EXPECT_GT(withPlaceholders, 0) << "the placeholder pattern found nothing";
}

TEST(LanguageFiles, EveryKeyReadsAsRealTextInEveryInterfaceLanguage) {
    std::vector<std::filesystem::path> files;
    for (const auto& resource : defaultLanguageFiles()) {
        files.push_back(testing::resourcesDir() / (resource + ".xml"));
    }
    LocalizationTables tables;
    // Every file has to load; a smaller count would leave languages without a table.
    ASSERT_EQ(tables.loadFiles(files), kLanguageCount);
    testing::MapPreferences prefs;
    LanguageChoice hub(tables, prefs, DeviceLanguage::English);
    for (int language = 0; language < kLanguageCount; ++language) {
        hub.setLanguage(language);
        for (const auto& key : catalogueKeys()) {
            // The key between underscores, such as "_okay_", is taken as the sign that no text was
            // found.
            EXPECT_NE(hub.GetText(key), "_" + key + "_") << key << " in language " << language;
        }
    }
}

}  // namespace
}  // namespace wordsky
