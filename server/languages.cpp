/*
 * Maps language indexes to names and ISO codes through two tables that share one order, so index 7
 * is "French" in one and "fr" in the other.
 */
#include "server/languages.h"

#include <array>

namespace wordsky::server {

namespace {

// This table and the next need exactly kLanguageCount entries: missing ones would compile as null
// pointers.
constexpr std::array<const char*, kLanguageCount> kNames = {
    "English", "Turkish", "German", "Russian", "Spanish",  "Italian",
    "Unknown", "French",  "Dutch",  "Arabic",  "Ukrainian"};

constexpr std::array<const char*, kLanguageCount> kIsoCodes = {"en", "tr", "de", "ru", "es", "it",
                                                               "az", "fr", "nl", "ar", "uk"};

}  // namespace

std::string languageName(int index) {
    if (index < 0 || index >= kLanguageCount) return {};
    return kNames[static_cast<std::size_t>(index)];
}

std::optional<int> languageFromIsoCode(const std::string& code) {
    for (int i = 0; i < kLanguageCount; ++i) {
        if (code == kIsoCodes[static_cast<std::size_t>(i)]) return i;
    }
    return std::nullopt;
}

}  // namespace wordsky::server
