// Every UI text key that the code and the screen templates use must exist in all eleven
// language files. Keys are found by these patterns (write new code so that they match):
//   C++ (src/**/*.h, src/**/*.cpp):
//     GetText("key")                       any text lookup by a literal key
//     notificationPopup("title", "body", "button")
//     textName = "key"   setTextName("key")   the key of a label widget
//     uiTextKey("key")                     marks any other literal that is a UI text key
//   Templates (resources/Scenes/**/*.xml, resources/Prefabs/**/*.xml):
//     textName="key"   textKey="key"       attributes of label widgets and popups
// The empty key (an unused popup label) is not a key.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "content/language_index.h"
#include "content/localization_tables.h"
#include "localization_test_support.h"

namespace wordsky {
namespace {

const std::string kLiteral = R"~("((?:[^"\\]|\\.)*)")~";
const std::string kGap = R"(\s*)";

std::set<std::string> keysInCode(const std::string& code) {
    static const std::vector<std::regex> single{
        std::regex(R"(\bGetText\s*\()" + kGap + kLiteral + kGap + R"(\))"),
        std::regex(R"(\btextName\s*=\s*)" + kLiteral),
        std::regex(R"(\bsetTextName\s*\()" + kGap + kLiteral + kGap + R"(\))"),
        std::regex(R"(\buiTextKey\s*\()" + kGap + kLiteral + kGap + R"(\))"),
    };
    static const std::regex popup(R"(\bnotificationPopup\s*\()" + kGap + kLiteral + kGap + "," +
                                  kGap + kLiteral + kGap + "," + kGap + kLiteral + kGap + R"(\))");
    std::set<std::string> keys;
    for (const auto& pattern : single) {
        for (auto it = std::sregex_iterator(code.begin(), code.end(), pattern);
             it != std::sregex_iterator(); ++it) {
            keys.insert((*it)[1]);
        }
    }
    for (auto it = std::sregex_iterator(code.begin(), code.end(), popup);
         it != std::sregex_iterator(); ++it) {
        for (int group = 1; group <= 3; ++group) keys.insert((*it)[group]);
    }
    keys.erase("");
    return keys;
}

std::set<std::string> keysInTemplate(const std::string& xml) {
    static const std::regex attribute(R"~(\b(?:textName|textKey)\s*=\s*"([^"]*)")~");
    std::set<std::string> keys;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attribute);
         it != std::sregex_iterator(); ++it) {
        keys.insert((*it)[1]);
    }
    keys.erase("");
    return keys;
}

TEST(SourceKeyScanner, FindsTheDocumentedPatterns) {
    const std::string code = R"cpp(
        auto title = lang->GetText("victory");
        lang->notificationPopup("error", "changeNickname_minLength", "okay");
        label->textName = "searchingOpponent";
        button1Text.setTextName("");
        static constexpr auto kKey = uiTextKey("left_time");
        auto text = lang->GetText(key);  // not a literal: not checked
        std::string other = "notAKey";
        notificationPopup(header, "body", "okay");  // not all literal: skipped
    )cpp";
    const std::set<std::string> expected{
        "victory", "error", "changeNickname_minLength", "okay", "searchingOpponent", "left_time"};
    EXPECT_EQ(keysInCode(code), expected);

    const std::string xml = R"(<Node name="Title"><GetLanguageText textName="agree"
        convertUpperWord="true"/></Node><Popup textKey="error" other="okay" textName=""/>)";
    EXPECT_EQ(keysInTemplate(xml), (std::set<std::string>{"agree", "error"}));
}

std::set<std::string> keysOfLanguage(int language) {
    const auto file = testing::resourcesDir() / (defaultLanguageFiles()[language] + ".xml");
    std::set<std::string> keys;
    const auto table = parseLanguageXml(testing::readFile(file));
    if (!table) return keys;
    for (const auto& entry : table->textKeyValueList) keys.insert(entry.key);
    return keys;
}

void collect(const std::filesystem::path& folder, const std::set<std::string>& extensions,
             bool templates, std::map<std::string, std::string>& usedBy) {
    if (!std::filesystem::exists(folder)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || !extensions.contains(entry.path().extension().string())) {
            continue;
        }
        const std::string text = testing::readFile(entry.path());
        for (const auto& key : templates ? keysInTemplate(text) : keysInCode(text)) {
            usedBy.emplace(key, entry.path().string());
        }
    }
}

TEST(SourceKeys, EveryKeyTheCodeAndTemplatesUseExistsInEveryLanguage) {
    std::map<std::string, std::string> usedBy;  // key → first file that uses it
    collect(testing::sourceRoot() / "src", {".h", ".cpp"}, false, usedBy);
    collect(testing::resourcesDir() / "Scenes", {".xml"}, true, usedBy);
    collect(testing::resourcesDir() / "Prefabs", {".xml"}, true, usedBy);
    for (int language = 0; language < kLanguageCount; ++language) {
        const auto keys = keysOfLanguage(language);
        ASSERT_FALSE(keys.empty()) << defaultLanguageFiles()[language];
        for (const auto& [key, file] : usedBy) {
            EXPECT_TRUE(keys.contains(key))
                << "\"" << key << "\" used in " << file << " is missing from "
                << defaultLanguageFiles()[language];
        }
    }
}

}  // namespace
}  // namespace wordsky
