/*
 * Decides whether a nickname may be sent by testing encoding, length, both ends and then the
 * characters, and returns the first fault found.
 */
#include "account/nickname_rules.h"

#include "content/nickname_characters.h"
#include "content/utf8.h"

namespace wordsky {
namespace {

constexpr std::size_t kMinimumLength = 5;

}  // namespace

NicknameCheck checkNickname(std::string_view nickname) {
    const auto points = decodeUtf8(nickname);
    if (!points) return NicknameCheck::RefusedCharacters;
    // This must stay ahead of front() and back(), which are undefined on an empty name.
    if (points->size() < kMinimumLength) return NicknameCheck::TooShort;
    if (isNicknameWhiteSpace(points->front()) || isNicknameWhiteSpace(points->back()))
        return NicknameCheck::RefusedCharacters;
    for (const char32_t c : *points) {
        if (nicknameRefuses(c)) return NicknameCheck::RefusedCharacters;
    }
    return NicknameCheck::Accepted;
}

}  // namespace wordsky
