#include "account/nickname_rules.h"

#include <unicode/uchar.h>

#include "content/utf8.h"

namespace wordsky {
namespace {

constexpr std::size_t kMinimumLength = 5;

/// A character no nickname may hold: what the client's value reading strips (double quote,
/// backslash), control characters, and the format characters and separators, which draw
/// nothing or turn the text around them, so a player cannot see them in a name. The same
/// categories the server refuses.
bool refused(char32_t c) {
    if (c == '"' || c == '\\') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return false;
    }
}

bool isWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

}  // namespace

NicknameCheck checkNickname(std::string_view nickname) {
    const auto points = decodeUtf8(nickname);
    if (!points) return NicknameCheck::RefusedCharacters;
    if (points->size() < kMinimumLength) return NicknameCheck::TooShort;
    if (isWhiteSpace(points->front()) || isWhiteSpace(points->back()))
        return NicknameCheck::RefusedCharacters;
    for (const char32_t c : *points) {
        if (refused(c)) return NicknameCheck::RefusedCharacters;
    }
    return NicknameCheck::Accepted;
}

}  // namespace wordsky
