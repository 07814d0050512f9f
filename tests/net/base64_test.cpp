// Base64 of the photo uploads: the client encodes, the server decodes strictly.
#include "net/base64.h"

#include <gtest/gtest.h>

namespace wordsky::net {
namespace {

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    // One, two and three bytes give "==", "=" and no padding. The last value passes its length
    // because it contains a zero byte, where a plain literal would end.
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},        {"h", "aA=="},         {"he", "aGU="},
        {"hel", "aGVs"}, {"hello", "aGVsbG8="}, {std::string("\xFF\xD8\x00\xFB", 4), "/9gA+w=="}};
    for (const auto& c : cases) {
        EXPECT_EQ(encodeBase64(c.bytes), c.text);
        EXPECT_EQ(decodeBase64(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, StrictDecoding) {
    EXPECT_EQ(decodeBase64("aGVsbG8="), "hello");
    EXPECT_EQ(decodeBase64("aGVsbG8"), "hello");
    EXPECT_FALSE(decodeBase64("aGVs bG8="));
    // One character carries six bits, too few for a byte.
    EXPECT_FALSE(decodeBase64("a"));
}

}  // namespace
}  // namespace wordsky::net
