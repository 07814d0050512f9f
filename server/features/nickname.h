#pragma once

#include <optional>
#include <string>

namespace wordsky::server {

constexpr int kNicknameMinLength = 5;   ///< in characters (Unicode code points)
constexpr int kNicknameMaxLength = 20;  ///< in characters (Unicode code points)

/// The key under which a nickname is unique: the text with letters folded to lower case
/// (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic), so "Sky_Pilot" and "sky_pilot" clash.
/// nullopt when `nickname` breaks the rules: not valid UTF-8, fewer than 5 or more than 20
/// characters, white space at either end, or a control character, double quote or backslash
/// (which the client's value reading would strip or mangle).
std::optional<std::string> nicknameKey(const std::string& nickname);

}  // namespace wordsky::server
