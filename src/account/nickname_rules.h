#pragma once

#include <string_view>

namespace wordsky {

/// What the login screen finds in a nickname before it sends it.
enum class NicknameCheck {
    Accepted,
    /// Fewer than 5 characters (Unicode code points).
    TooShort,
    /// Not valid UTF-8, white space at either end, or anywhere a double quote, a backslash, a
    /// control character, or an invisible format or separator character (zero-width
    /// characters, direction marks and overrides, line and paragraph separators), which a
    /// player cannot see to remove.
    RefusedCharacters,
};

/// Checks `nickname` (UTF-8) by the server's rules, so that a refusal shows its real reason;
/// the server answers every refused name as taken. The 20-character limit is the input field's.
NicknameCheck checkNickname(std::string_view nickname);

}  // namespace wordsky
