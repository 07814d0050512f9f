#include "content/language_choice.h"

#include <array>

namespace wordsky {
namespace {

// UTF-8 forms of the non-ASCII Unicode White_Space characters.
constexpr std::array<std::string_view, 18> kWideSpaces{
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
    "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F"};
constexpr std::string_view kIdeographicSpace = "\u3000";

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Length of the white-space character at the start (or end) of `text`, 0 when there is none.
std::size_t leadingSpace(std::string_view text) {
    // Needed before front(), which is undefined on an empty view, and it ends the trimming loop
    // for a text made of white space alone.
    if (text.empty()) return 0;
    if (isAsciiSpace(text.front())) return 1;
    for (auto space : kWideSpaces) {
        if (text.starts_with(space)) return space.size();
    }
    return text.starts_with(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
}

std::size_t trailingSpace(std::string_view text) {
    if (text.empty()) return 0;
    if (isAsciiSpace(text.back())) return 1;
    for (auto space : kWideSpaces) {
        if (text.ends_with(space)) return space.size();
    }
    return text.ends_with(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
}

}  // namespace

// Removes one character per pass, by its length in UTF-8 bytes: 1 for a tab, 2 for U+00A0, 3 for
// U+2003. The result is a view into the caller's text.
std::string_view trimWhiteSpace(std::string_view text) {
    while (const auto n = leadingSpace(text)) text.remove_prefix(n);
    while (const auto n = trailingSpace(text)) text.remove_suffix(n);
    return text;
}

LanguageChoice::LanguageChoice(LocalizationTables& tables, LanguagePreferences& prefs,
                               DeviceLanguage device)
    : tables_(tables), prefs_(prefs), device_(device) {
    // The separate flag tells a stored choice of language 0 from no choice at all, since a missing
    // language also reads as 0.
    if (prefs_.getInt(kNativeLanguageSelectedPref, 0) == 1) {
        setLanguage(prefs_.getInt(kNativeLanguagePref, 0));
        return;
    }
    const auto found = findLanguageIndex(device_);
    setLanguage(found && device_ != DeviceLanguage::Unknown ? *found : 0);
}

void LanguageChoice::setLanguage(int language) {
    tables_.setCurrentLanguageID(language);
}

void LanguageChoice::setSystemLanguage() {
    setLanguagePermanent(findLanguageIndex(device_).value_or(0));
}

// Both keys are needed: without the flag at 1, the next start ignores the stored index and goes by
// the device.
void LanguageChoice::setLanguagePermanent(int language) {
    setLanguage(language);
    prefs_.setInt(kNativeLanguagePref, language);
    prefs_.setInt(kNativeLanguageSelectedPref, 1);
}

// `trimmed` views the local `text`, so the result is copied out before returning. For the key
// "Play", a table text of " Undefined " comes back as "_Play_".
std::string LanguageChoice::GetText(std::string_view textName) const {
    const std::string text = tables_.GetText(textName);
    const std::string_view trimmed = trimWhiteSpace(text);
    if (trimmed.empty() || trimmed == "UNDEFINED" || trimmed == "Undefined") {
        return "_" + std::string(textName) + "_";
    }
    return std::string(trimmed);
}

}  // namespace wordsky
