#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wordsky {

/// Decodes the UTF-8 character starting at `text[i]` strictly (no overlong forms, no
/// surrogates, nothing above U+10FFFF). `length` gets the bytes it used, 1 for an invalid
/// byte, for which the result is none.
std::optional<char32_t> decodeUtf8At(std::string_view text, std::size_t i, std::size_t& length);
/// The code points of `text`; none when any part of it is not valid UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view text);
/// Appends `c` encoded as UTF-8.
void appendUtf8(std::string& out, char32_t c);

}  // namespace wordsky
