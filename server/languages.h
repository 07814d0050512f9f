#pragma once

#include <optional>
#include <string>

namespace wordsky::server {

/// Number of languages of the word database; a language index runs from 0 to this minus 1.
constexpr int kLanguageCount = 11;

/// Azerbaijani has names in the word database but no pronunciations to learn from.
constexpr int kUnlearnableLanguage = 6;

/// The language name used in sound file names ("English", "Turkish", ... "Unknown" for 6).
/// Empty for an index outside 0 to 10.
std::string languageName(int index);

/// The language index of a two-letter ISO 639-1 code ("en", "tr", "az" ...), if it is one of
/// the eleven.
std::optional<int> languageFromIsoCode(const std::string& code);

}  // namespace wordsky::server
