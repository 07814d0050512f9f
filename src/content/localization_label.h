#pragma once

#include <string>
#include <string_view>

#include "content/language_choice.h"

namespace wordsky {

/// The text a fixed label (`GetLanguageText` widget) shows when it starts: the hub's text of
/// `textName` (with the missing-key fallback), then in upper case when `convertUpperWord` is
/// set, otherwise in lower case when `convertLowerWord` is set, by the case rules of the
/// current interface language.
std::string labelText(const LanguageChoice& hub, std::string_view textName, bool convertUpperWord,
                      bool convertLowerWord);

}  // namespace wordsky
