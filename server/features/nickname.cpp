#include "server/features/nickname.h"

#include <cstdint>
#include <vector>

#include "content/utf8.h"

namespace wordsky::server {

namespace {

char32_t foldCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    return c;
}

bool isSpace(char32_t c) {
    return c == ' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
}

bool forbidden(char32_t c) {
    return c < 0x20 || c == 0x7F || c == '"' || c == '\\' || (c >= 0x80 && c < 0xA0);
}

}  // namespace

std::optional<std::string> nicknameKey(const std::string& nickname) {
    auto points = decodeUtf8(nickname);
    if (!points) return std::nullopt;
    auto length = static_cast<int>(points->size());
    if (length < kNicknameMinLength || length > kNicknameMaxLength) return std::nullopt;
    if (isSpace(points->front()) || isSpace(points->back())) return std::nullopt;
    std::string key;
    for (char32_t c : *points) {
        if (forbidden(c)) return std::nullopt;
        appendUtf8(key, foldCase(c));
    }
    return key;
}

}  // namespace wordsky::server
