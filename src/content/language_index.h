#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace wordsky {

/// Number of languages of the game: language indexes run from 0 to kLanguageCount - 1.
inline constexpr int kLanguageCount = 11;

/// Azerbaijani is offered as a native language but cannot be learned: the server counts no
/// answers in it, so every screen that picks a target language refuses it.
inline constexpr int kUnlearnableLanguage = 6;

/// The language index of each language. The index selects the interface language, the native
/// and target language preferences and the column of the word database.
enum LanguageIndex : int {
    kEnglish = 0,
    kTurkish = 1,
    kGerman = 2,
    kRussian = 3,
    kSpanish = 4,
    kItalian = 5,
    kAzerbaijani = 6,
    kFrench = 7,
    kDutch = 8,
    kArabic = 9,
    kUkrainian = 10,
};

/// A language as the device reports it. The set mirrors what phone platforms report; it has no
/// value for Azerbaijani, so an Azerbaijani device reports `Unknown`, which is also the value
/// that stands in slot 6 of the language table.
enum class DeviceLanguage {
    Unknown,
    Arabic,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
};

/// True when `language` is a language index (0 to 10).
constexpr bool isLanguageIndex(int language) {
    return language >= 0 && language < kLanguageCount;
}

/// The name of a device-language value, e.g. "German", "Unknown".
std::string_view deviceLanguageName(DeviceLanguage language);

/// The device-language value of a POSIX locale or BCP 47 tag ("de_DE.UTF-8", "tr-TR", "uk",
/// "C"). Languages outside the set, and "C"/"POSIX"/empty, give `Unknown`.
DeviceLanguage deviceLanguageFromLocale(std::string_view locale);

/// The device-language value held for a language index, in table order; slot 6 (Azerbaijani)
/// holds `Unknown`. Precondition: isLanguageIndex(language).
DeviceLanguage deviceLanguageOf(int language);

/// The eleven device-language values in language-index order (the hub's `languages` array).
const std::array<DeviceLanguage, kLanguageCount>& languageTable();

/// The index of the first slot of the language table that holds `device`, or none when the table
/// does not hold it. `Unknown` is found at 6.
std::optional<int> findLanguageIndex(DeviceLanguage device);

/// The language name of a language index: the name of its device-language value ("English" ...
/// "Ukrainian"; Azerbaijani is "Unknown"). Resource paths are built from it (word sounds end in
/// "_" + this name). An index outside 0 to 10 gives the empty string.
std::string_view languageName(int language);

/// The English name of a language index for people ("Azerbaijani" for 6), used for file names
/// and logs; empty outside 0 to 10.
std::string_view languageEnglishName(int language);

/// The word-database record field of a language index ("english" ... "azeri" ... "ukrainian");
/// empty outside 0 to 10.
std::string_view languageRecordField(int language);

}  // namespace wordsky
