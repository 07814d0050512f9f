#pragma once

#include <string>
#include <string_view>

namespace wordsky {

/// True for the languages whose i has a dotted and a dotless form in both cases (Turkish 1 and
/// Azerbaijani 6): there I lowers to ı and i uppers to İ.
bool usesTurkicCasing(int language);

/// The UTF-8 text in upper case by the rules of the language with that index. Covers Latin,
/// Latin-1, Latin Extended-A and the usual Extended-B and Extended Additional letters (ə, ș,
/// Vietnamese), Cyrillic (Russian, Ukrainian ґ є і ї) and full-width Latin; ß becomes "SS".
/// Scripts without case (Arabic) and characters outside the table pass through, and so do
/// bytes that are not valid UTF-8.
std::string toUpperCase(std::string_view text, int language);

/// The UTF-8 text in lower case by the rules of the language with that index, with the same
/// coverage as `toUpperCase`; ẞ becomes ß, and İ becomes i in Turkish and Azerbaijani and
/// i + combining dot above elsewhere.
std::string toLowerCase(std::string_view text, int language);

}  // namespace wordsky
