/*
 * Checks the UTF-8 test on byte sequences at the borders of the encoding, valid ones beside their
 * nearest invalid neighbours. Each case runs alone and again in the middle of a longer text.
 */
#include "net/json_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace wordsky::net {
namespace {

struct Utf8Case {
    const char* why;
    std::string bytes;
    bool valid;
};

// GoogleTest finds this overload by the argument's type and prints the short reason in place of
// raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.why;
}

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, AtTheEdgesOfEachSequenceLength) {
    // Inside a longer text too, where the check reads whole blocks at a time.
    const std::string padding(70, 'a');
    EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().valid);
    // The padding is valid ASCII, so it must not change the verdict.
    EXPECT_EQ(isValidUtf8(padding + GetParam().bytes + padding), GetParam().valid);
}

// The pairs sit on either side of a border: ED 9F BF is U+D7FF, while ED A0 80 would be the first
// surrogate. E0 80 AF spells 2F, which fits in one byte, so the longer form is refused.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Validity,
    ::testing::Values(
        Utf8Case{"empty", "", true}, Utf8Case{"ascii", "abc", true},
        Utf8Case{"U+0080", "\xC2\x80", true}, Utf8Case{"U+07FF", "\xDF\xBF", true},
        Utf8Case{"U+0800", "\xE0\xA0\x80", true}, Utf8Case{"U+D7FF", "\xED\x9F\xBF", true},
        Utf8Case{"U+E000", "\xEE\x80\x80", true}, Utf8Case{"U+FFFF", "\xEF\xBF\xBF", true},
        Utf8Case{"U+10000", "\xF0\x90\x80\x80", true},
        Utf8Case{"U+10FFFF", "\xF4\x8F\xBF\xBF", true}, Utf8Case{"overlong 2", "\xC0\xAF", false},
        Utf8Case{"overlong 2 C1", "\xC1\xBF", false}, Utf8Case{"overlong 3", "\xE0\x80\xAF", false},
        Utf8Case{"overlong 4", "\xF0\x80\x80\xAF", false},
        Utf8Case{"surrogate", "\xED\xA0\x80", false},
        Utf8Case{"last surrogate", "\xED\xBF\xBF", false},
        Utf8Case{"past U+10FFFF", "\xF4\x90\x80\x80", false},
        Utf8Case{"lead F5", "\xF5\x80\x80\x80", false}, Utf8Case{"byte FF", "\xFF", false},
        Utf8Case{"lone continuation", "\x80", false}, Utf8Case{"truncated 3", "\xE2\x82", false},
        Utf8Case{"truncated 4", "\xF0\x9F\x98", false},
        Utf8Case{"bad continuation", "\xC3\x28", false}));

}  // namespace
}  // namespace wordsky::net
