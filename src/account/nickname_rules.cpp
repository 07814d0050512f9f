#include "account/nickname_rules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "content/utf8.h"

namespace wordsky {
namespace {

constexpr std::size_t kMinimumLength = 5;

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

/// Unicode white space that is not a control character.
bool isWhiteSpace(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

/// The format characters (general category Cf) and the line and paragraph separators: they
/// draw nothing, or turn the text around them, so a player cannot see them in a name.
bool isInvisibleFormat(char32_t c) {
    static constexpr std::array<std::pair<char32_t, char32_t>, 21> kRanges{{
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    }};
    return std::any_of(kRanges.begin(), kRanges.end(),
                       [c](const auto& r) { return c >= r.first && c <= r.second; });
}

}  // namespace

NicknameCheck checkNickname(std::string_view nickname) {
    const auto points = decodeUtf8(nickname);
    if (!points) return NicknameCheck::RefusedCharacters;
    if (points->size() < kMinimumLength) return NicknameCheck::TooShort;
    if (isWhiteSpace(points->front()) || isWhiteSpace(points->back()))
        return NicknameCheck::RefusedCharacters;
    for (const char32_t c : *points) {
        if (isControl(c) || c == '"' || c == '\\' || isInvisibleFormat(c))
            return NicknameCheck::RefusedCharacters;
    }
    return NicknameCheck::Accepted;
}

}  // namespace wordsky
