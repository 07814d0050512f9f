#pragma once

#include <string>
#include <string_view>

#include "content/language_index.h"
#include "content/language_preferences.h"
#include "content/language_record_text.h"
#include "content/localization_tables.h"

namespace wordsky {

/// The language part of the hub `Languages`, free of the engine: the interface language choice,
/// the text lookup with its missing-key fallback, language names and the record texts in the
/// native or target language. It writes the interface language into the text tables, so the
/// tables must exist (and be loaded) before it and outlive it.
class LanguageChoice {
  public:
    /// Chooses the interface language for this run without storing it: the stored
    /// "nativeLanguage" when "nativeLanguageSelected" is 1; otherwise the index of `device` in
    /// the language table, or 0 (English) when the device language is not in the table or is
    /// `Unknown`.
    LanguageChoice(LocalizationTables& tables, LanguagePreferences& prefs, DeviceLanguage device);

    /// Sets the interface language (a language index) for this run only.
    void setLanguage(int language);

    /// First-run choice: the index of the device language in the language table, 0 when it is
    /// not there, then `setLanguagePermanent` with it. `Unknown` is in the table (slot 6), so an
    /// unknown device language chooses Azerbaijani here, unlike the start-up choice.
    void setSystemLanguage();

    /// Sets the interface language and stores it: "nativeLanguage" = `language`,
    /// "nativeLanguageSelected" = 1.
    void setLanguagePermanent(int language);

    /// The current interface language index.
    int getLanguage() const { return tables_.currentLanguageID(); }

    /// The text of a key, trimmed of white space at both ends; "_" + key + "_" when the key is
    /// missing from the current language or its text is empty, "Undefined" or "UNDEFINED".
    std::string GetText(std::string_view textName) const;

    /// The language name of a language index ("English" ... "Unknown" for 6 ... "Ukrainian");
    /// empty outside 0 to 10.
    std::string_view getLanguageName(int language) const { return languageName(language); }

    /// The stored native language ("nativeLanguage", 0 when missing); not range-checked.
    int nativeLanguage() const { return prefs_.getInt(kNativeLanguagePref, 0); }
    /// The stored target language ("targetLanguage", 0 when missing); not range-checked.
    int targetLanguage() const { return prefs_.getInt(kTargetLanguagePref, 0); }

    /// A category's, episode's or word's name in the stored native or target language;
    /// "undefined" when the stored index lies outside 0 to 10.
    template <NamedInElevenLanguages Category>
    std::string getCategoryNativeLanguage(const Category& category) const {
        return recordText(category, nativeLanguage());
    }
    template <NamedInElevenLanguages Category>
    std::string getCategoryTargetLanguage(const Category& category) const {
        return recordText(category, targetLanguage());
    }
    template <NamedInElevenLanguages Episode>
    std::string getEpisodeNativeLanguage(const Episode& episode) const {
        return recordText(episode, nativeLanguage());
    }
    template <NamedInElevenLanguages Episode>
    std::string getEpisodeTargetLanguage(const Episode& episode) const {
        return recordText(episode, targetLanguage());
    }
    template <NamedInElevenLanguages Word>
    std::string getWordNativeLanguage(const Word& word) const {
        return recordText(word, nativeLanguage());
    }
    template <NamedInElevenLanguages Word>
    std::string getWordTargetLanguage(const Word& word) const {
        return recordText(word, targetLanguage());
    }

  private:
    LocalizationTables& tables_;
    LanguagePreferences& prefs_;
    DeviceLanguage device_;
};

/// `text` without the white space (Unicode White_Space) at both ends.
std::string_view trimWhiteSpace(std::string_view text);

}  // namespace wordsky
