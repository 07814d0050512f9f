/*
 * Checks checkNickname against a table of nicknames, each with the one result expected of it:
 * accepted, too short, or refused for its characters. The rows run through a single loop in one
 * test, so a new rule needs only a new row. Pairs of rows pin the limits, such as a space accepted
 * inside a name but refused at either end.
 */
#include "account/nickname_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace wordsky {
namespace {

struct Case {
    // Printed when the row fails; all rows share one assertion, so this text is what tells them
    // apart.
    const char* what;
    std::string nickname;
    NicknameCheck expected;
};

TEST(NicknameRules, RefusesWhatTheServerRefusesAndInvisibleCharacters) {
    using enum NicknameCheck;
    // Length counts letters, not bytes: "Ayşe5" is five letters in six bytes and passes, while
    // "Ayşe" fills five bytes with four letters and is too short. A \x escape takes in every hex
    // digit after it, so the letter that follows one must not be a to f.
    const Case cases[] = {
        {"plain", "Nightowl", Accepted},
        {"a space inside", "Night Owl", Accepted},
        {"five letters in six bytes", "Ayşe5", Accepted},
        {"Arabic", "محمد علي", Accepted},
        {"Cyrillic", "Сова_42", Accepted},
        {"an emoji", "Owl🦉fan", Accepted},
        {"single quotes", "O'Brien", Accepted},
        {"four letters in five bytes", "Ayşe", TooShort},
        {"empty", "", TooShort},
        {"a space first", " Nightowl", RefusedCharacters},
        {"a space last", "Nightowl ", RefusedCharacters},
        {"a no-break space last", "Nightowl\u00A0", RefusedCharacters},
        {"an ideographic space first", "\u3000Nightowl", RefusedCharacters},
        {"a double quote", "Night\"owl", RefusedCharacters},
        {"a backslash", "Night\\owl", RefusedCharacters},
        {"a tab inside", "Night\towl", RefusedCharacters},
        {"a line feed last", "Nightowl\n", RefusedCharacters},
        {"delete", "Night\x7Fowl", RefusedCharacters},
        {"a C1 control", "Night\u0085owl", RefusedCharacters},
        {"a zero-width space", "Night\u200Bowl", RefusedCharacters},
        {"a zero-width joiner", "Night\u200Dowl", RefusedCharacters},
        {"a right-to-left override", "Night\u202Eowl", RefusedCharacters},
        {"a direction isolate", "\u2066Nightowl\u2069", RefusedCharacters},
        {"a line separator", "Night\u2028owl", RefusedCharacters},
        {"a paragraph separator", "Night\u2029owl", RefusedCharacters},
        {"a byte order mark", "\uFEFFNightowl", RefusedCharacters},
        {"a soft hyphen", "Night\u00ADowl", RefusedCharacters},
        {"an Arabic letter mark", "محمد\u061Cعلي", RefusedCharacters},
        {"a tag character", "Nightowl\U000E0041", RefusedCharacters},
        {"not UTF-8", "Night\xC3(owl", RefusedCharacters},
        {"an overlong slash", "Night\xC0\xAFowl", RefusedCharacters},
    };
    for (const Case& c : cases) EXPECT_EQ(checkNickname(c.nickname), c.expected) << c.what;
}

}  // namespace
}  // namespace wordsky
