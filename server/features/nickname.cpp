#include "server/features/nickname.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <stdexcept>

#include "content/utf8.h"

namespace wordsky::server {

namespace {

/// Characters that would let one nickname pass for another or break a line: control (Cc),
/// format (Cf: zero-width characters, direction marks and overrides, the byte order mark, the
/// soft hyphen) and the line and paragraph separators; and the two the client's value reading
/// strips.
bool forbidden(char32_t c) {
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

bool isSpace(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

}  // namespace

std::string nicknameFold(const std::string& nickname) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    std::string key;
    icu::StringByteSink<std::string> sink(&key);
    if (U_SUCCESS(status)) fold->normalizeUTF8(0, nickname, sink, nullptr, status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("nickname folding: ") + u_errorName(status));
    return key;
}

std::optional<std::string> nicknameKey(const std::string& nickname) {
    auto points = decodeUtf8(nickname);
    if (!points) return std::nullopt;
    auto length = static_cast<int>(points->size());
    if (length < kNicknameMinLength || length > kNicknameMaxLength) return std::nullopt;
    if (isSpace(points->front()) || isSpace(points->back())) return std::nullopt;
    for (char32_t c : *points) {
        if (forbidden(c)) return std::nullopt;
    }
    return nicknameFold(nickname);
}

}  // namespace wordsky::server
