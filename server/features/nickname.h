#pragma once

#include <optional>
#include <string>

namespace wordsky::server {

constexpr int kNicknameMinLength = 5;   ///< in characters (Unicode code points) as typed
constexpr int kNicknameMaxLength = 20;  ///< in characters (Unicode code points) as typed

/// The key under which a nickname is unique, or nullopt when `nickname` breaks the rules: not
/// valid UTF-8; fewer than 5 or more than 20 code points as typed; white space (Unicode
/// White_Space) at either end; a control, format (zero-width characters, direction marks and
/// overrides) or line or paragraph separator character; a double quote or backslash (which the
/// client's value reading would strip). The key is nicknameFold of the nickname.
std::optional<std::string> nicknameKey(const std::string& nickname);

/// The Unicode NFKC case fold of `nickname` (UTF-8 in and out): compatibility forms, accents
/// written apart and letter case all fold together ("Café" and "Cafe\u0301", full-width
/// "Ｔａｋｅｎ" and "taken", "Straße" and "STRASSE" give one key). Throws std::runtime_error
/// only when the Unicode data cannot be loaded.
std::string nicknameFold(const std::string& nickname);

}  // namespace wordsky::server
