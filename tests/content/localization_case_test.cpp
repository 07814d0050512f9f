/*
 * Runs one table of texts through toUpperCase and toLowerCase and compares the results byte for
 * byte in UTF-8. The language is an input of both, since the same letters can map differently:
 * "istanbul" gets a dotted capital in Turkish and a plain one in English.
 */
#include "content/localization_case.h"

#include <gtest/gtest.h>

#include "content/language_index.h"

namespace wordsky {
namespace {

// Both results are computed from text, not from each other, because case mapping does not always
// go back: "Straße" becomes "STRASSE", which no longer shows where the sharp s was.
struct CaseRow {
    int language;
    std::string text;
    std::string upper;
    std::string lower;
};

TEST(CaseMapping, FollowsTheRulesOfEachLanguage) {
    // A result can differ in length from its text: the dotted capital İ becomes i plus a combining
    // dot in German, but a single i in Turkish. The byte strings are split into pieces because a
    // hex escape takes in every hex digit after it, so "\xFF" joined to "ab" would be read as one
    // escape.
    const std::vector<CaseRow> rows{
        // Dotted and dotless i: Turkic languages keep the dot, the others do not.
        {kTurkish, "istanbul", "İSTANBUL", "istanbul"},
        {kAzerbaijani, "bilik", "BİLİK", "bilik"},
        {kEnglish, "istanbul", "ISTANBUL", "istanbul"},
        {kTurkish, "ILIK", "ILIK", "ılık"},
        {kAzerbaijani, "ILIQ", "ILIQ", "ılıq"},
        {kEnglish, "ILIK", "ILIK", "ilik"},
        {kTurkish, "ışık", "IŞIK", "ışık"},
        {kEnglish, "ı", "I", "ı"},
        {kTurkish, "İzmir", "İZMİR", "izmir"},
        {kGerman, "İ", "İ", "i\u0307"},
        {kTurkish, "I\u0307", "I\u0307", "i"},  // decomposed dotted capital
        {kTurkish, "Çağrı Öğün", "ÇAĞRI ÖĞÜN", "çağrı öğün"},
        // Azerbaijani schwa.
        {kAzerbaijani, "Azərbaycan", "AZƏRBAYCAN", "azərbaycan"},
        {kAzerbaijani, "Əli", "ƏLİ", "əli"},
        // German sharp s.
        {kGerman, "Straße", "STRASSE", "straße"},
        {kGerman, "GROẞ", "GROẞ", "groß"},
        {kGerman, "Äpfel über Öl", "ÄPFEL ÜBER ÖL", "äpfel über öl"},
        // Cyrillic.
        {kRussian, "Ёлка и щука", "ЁЛКА И ЩУКА", "ёлка и щука"},
        {kRussian, "ПРИВЕТ, Мир", "ПРИВЕТ, МИР", "привет, мир"},
        {kUkrainian, "ґанок їжак єнот і", "ҐАНОК ЇЖАК ЄНОТ І", "ґанок їжак єнот і"},
        {kUkrainian, "ҐЇЄІ", "ҐЇЄІ", "ґїєі"},
        // Arabic has no case.
        {kArabic, "مرحبا بك", "مرحبا بك", "مرحبا بك"},
        // Other Latin letters.
        {kSpanish, "¡Niño!", "¡NIÑO!", "¡niño!"},
        {kFrench, "Œuvre à Noël ÿ", "ŒUVRE À NOËL Ÿ", "œuvre à noël ÿ"},
        {kItalian, "Perché così", "PERCHÉ COSÌ", "perché così"},
        {kDutch, "IJs en ĳs", "IJS EN ĲS", "ijs en ĳs"},
        {kEnglish, "ș ț ệ", "Ș Ț Ệ", "ș ț ệ"},
        {kEnglish, "ＡｂＣ", "ＡＢＣ", "ａｂｃ"},
        // Neither letters nor valid UTF-8: unchanged.
        {kEnglish, "3 × 4 ÷ 2 = 6 %", "3 × 4 ÷ 2 = 6 %", "3 × 4 ÷ 2 = 6 %"},
        {kEnglish, "{PLAYERNAME}", "{PLAYERNAME}", "{playername}"},
        {kEnglish,
         "\xFF"
         "ab\xC3",
         "\xFF"
         "AB\xC3",
         "\xFF"
         "ab\xC3"},
        {kEnglish,
         "\xC0\xAF"
         "a",
         "\xC0\xAF"
         "A",
         "\xC0\xAF"
         "a"},  // overlong form
        {kEnglish, "", "", ""},
    };
    for (const auto& row : rows) {
        // The language is part of the message because some texts, such as "ILIK", appear under
        // more than one.
        EXPECT_EQ(toUpperCase(row.text, row.language), row.upper)
            << row.text << " in " << languageEnglishName(row.language);
        EXPECT_EQ(toLowerCase(row.text, row.language), row.lower)
            << row.text << " in " << languageEnglishName(row.language);
    }
}

}  // namespace
}  // namespace wordsky
