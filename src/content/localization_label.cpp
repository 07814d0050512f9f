/*
 * Fetches a label's text from the hub, then recases it for the hub's current language; upper case
 * wins when both flags are set.
 */
#include "content/localization_label.h"

#include "content/localization_case.h"

namespace wordsky {

std::string labelText(const LanguageChoice& hub, std::string_view textName, bool convertUpperWord,
                      bool convertLowerWord) {
    std::string text = hub.GetText(textName);
    if (convertUpperWord) return toUpperCase(text, hub.getLanguage());
    if (convertLowerWord) return toLowerCase(text, hub.getLanguage());
    return text;
}

}  // namespace wordsky
