#pragma once

namespace wordsky {

/// A character no nickname may hold, for the client's check and the server's rule alike: the
/// two the client's value reading strips (double quote, backslash), control characters, and
/// the format characters and separators (zero-width characters, direction marks and
/// overrides, the byte order mark, the soft hyphen, line and paragraph separators), which draw
/// nothing or turn the text around them, so that one name could pass for another.
bool nicknameRefuses(char32_t c);

/// White space by Unicode, which a nickname may not start or end with.
bool isNicknameWhiteSpace(char32_t c);

}  // namespace wordsky
