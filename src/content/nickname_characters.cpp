/*
 * Classifies single code points with ICU's character properties; the quote and backslash need
 * their own test, since ICU counts both as punctuation, which the switch lets through.
 */
#include "content/nickname_characters.h"

#include <unicode/uchar.h>

namespace wordsky {

bool nicknameRefuses(char32_t c) {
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

bool isNicknameWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

}  // namespace wordsky
