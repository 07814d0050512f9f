/*
 * Checks a nickname and reduces it to the key under which it is compared. nicknameKey decodes the
 * text, tests its length, its ends and then each character, and passes only an accepted name on to
 * nicknameFold. The limits thus apply to the name as typed, not to the folded key.
 */
#include "server/features/nickname.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <stdexcept>

#include "content/nickname_characters.h"
#include "content/utf8.h"

namespace wordsky::server {

std::string nicknameFold(const std::string& nickname) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    std::string key;
    icu::StringByteSink<std::string> sink(&key);
    // Folding is skipped when the instance could not be loaded, and the single check below reports
    // a failure of either step.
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
    // front() and back() need at least one element, which the length check above has ensured.
    if (isNicknameWhiteSpace(points->front()) || isNicknameWhiteSpace(points->back()))
        return std::nullopt;
    for (char32_t c : *points) {
        if (nicknameRefuses(c)) return std::nullopt;
    }
    return nicknameFold(nickname);
}

}  // namespace wordsky::server
