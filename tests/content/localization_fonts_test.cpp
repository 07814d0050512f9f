/*
 * Checks the way from a language to a font on the machine: labelFontResource picks a resource
 * name, FontMap turns it into a family, style and file, and fontconfig's command-line tools
 * confirm that this file is installed and used. The last test also collects the characters of the
 * interface texts and requires the face to have them all. It therefore needs fc-match and fc-list
 * on the path.
 */
#include "content/localization_fonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "content/language_index.h"
#include "content/localization_tables.h"
#include "localization_test_support.h"

namespace wordsky {
namespace {

// Returns what the command writes to standard output. A pipe that can't be opened gives "", and
// the exit status is dropped, so callers judge by the text alone.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[512];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
    return output;
}

TEST(LabelFont, ArabicAndAzerbaijaniHaveTheirOwnFaces) {
    // Starts one below the first language and ends one past the last, so that indexes out of range
    // are shown to get the default face.
    for (int language = -1; language <= kLanguageCount; ++language) {
        const std::string_view expected = language == 9   ? "Fonts/MarkaziText-Regular"
                                          : language == 6 ? "Fonts/Manuale-Regular"
                                                          : "Fonts/Righteous";
        EXPECT_EQ(labelFontResource(language), expected) << language;
    }
}

TEST(FontMap, ParsesFacesAndRejectsBrokenMappings) {
    const auto map = FontMap::parse(R"(<Fonts>
        <Font resource="Fonts/A" family="Face A" file="/a.ttf"/>
        <Font resource="Fonts/B" family="Face B" style="Bold" file="/b.ttf"/>
      </Fonts>)");
    ASSERT_TRUE(map);
    ASSERT_NE(map->find("Fonts/B"), nullptr);
    EXPECT_EQ(map->find("Fonts/B")->family, "Face B");
    EXPECT_EQ(map->find("Fonts/B")->style, "Bold");
    // Face A names no style, so this is the default.
    EXPECT_EQ(map->find("Fonts/A")->style, "Regular");
    EXPECT_EQ(map->find("Fonts/C"), nullptr);

    // In turn: an unclosed root, a wrong root, a face without a resource, one without a family,
    // and a resource mapped twice.
    const std::vector<std::string> broken{
        "<Fonts>",
        "<Faces/>",
        R"(<Fonts><Font family="Face A"/></Fonts>)",
        R"(<Fonts><Font resource="Fonts/A"/></Fonts>)",
        R"(<Fonts><Font resource="Fonts/A" family="X"/><Font resource="Fonts/A" family="Y"/></Fonts>)",
    };
    for (const auto& xml : broken) {
        std::string error;
        EXPECT_FALSE(FontMap::parse(xml, &error)) << xml;
        EXPECT_FALSE(error.empty()) << xml;
    }
}

// The languages whose plain labels use a font resource (by native language, which is the
// interface language after the first run).
std::vector<int> languagesOf(std::string_view resource) {
    std::vector<int> languages;
    for (int language = 0; language < kLanguageCount; ++language) {
        if (labelFontResource(language) == resource) languages.push_back(language);
    }
    return languages;
}

// The main Arabic block and the two ranges of presentation forms. Arabic letters outside them,
// such as those from U+0750, count as another script here.
bool isArabicScript(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

// Every character the interface texts of these languages use. The Arabic face is asked only for
// the Arabic script: the text renderer takes Latin letters in Arabic texts ("TP") from the
// fallback faces.
std::set<char32_t> charactersOf(const std::vector<int>& languages, bool arabicScriptOnly) {
    std::set<char32_t> characters;
    for (int language : languages) {
        const auto file =
            testing::resourcesDir() / (std::string(defaultLanguageFiles()[language]) + ".xml");
        const auto table = parseLanguageXml(testing::readFile(file));
        // A file that doesn't parse adds no characters; the caller notices only if none are left
        // at all.
        if (!table) continue;
        for (const auto& entry : table->textKeyValueList) {
            for (char32_t c : testing::codePoints(entry.value)) {
                // Leaves out the space and the control characters, which need no glyph.
                if (c <= 0x20) continue;
                if (arabicScriptOnly && !isArabicScript(c)) continue;
                characters.insert(c);
            }
        }
    }
    return characters;
}

TEST(FontMap, EveryLabelFontIsInstalledAndCoversItsLanguages) {
    const auto map = FontMap::load(testing::resourcesDir() / "Fonts" / "fonts.xml");
    ASSERT_TRUE(map);
    for (const std::string_view resource :
         {kLabelFontDefault, kLabelFontArabic, kLabelFontAzerbaijani}) {
        const FontFace* face = map->find(resource);
        ASSERT_NE(face, nullptr) << resource;
        EXPECT_TRUE(std::filesystem::exists(face->file)) << face->file;

        const std::string pattern = face->family + ":style=" + face->style;
        // fc-match answers with the closest font even when the family is not installed, so only
        // comparing the path reveals a substitute. The format has no line break, which allows an
        // exact comparison, and the quotes keep a family name with spaces in one argument.
        const std::string matched = run("fc-match -f '%{file}' '" + pattern + "'");
        EXPECT_EQ(matched, face->file) << resource << " resolves to " << matched;

        const auto characters = charactersOf(languagesOf(resource), resource == kLabelFontArabic);
        // With no characters the coverage query below would prove nothing.
        ASSERT_FALSE(characters.empty()) << resource;
        std::ostringstream charset;
        charset << std::hex;
        // fontconfig takes a charset as hexadecimal code points separated by spaces, so "AB" is
        // written "41 42 ".
        for (char32_t c : characters) charset << static_cast<unsigned>(c) << ' ';
        // fc-list names only fonts that have every character asked for, so a single missing one
        // removes the file from the output. The output holds more than the bare path, hence the
        // search instead of an exact comparison.
        const std::string covering =
            run("fc-list ':family=" + face->family + ":style=" + face->style +
                ":charset=" + charset.str() + "' file");
        EXPECT_NE(covering.find(face->file), std::string::npos)
            << face->family << " lacks some of: " << charset.str();
    }
}

}  // namespace
}  // namespace wordsky
