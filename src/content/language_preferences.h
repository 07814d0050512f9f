#pragma once

#include <string>

namespace wordsky {

/// Preference keys of the language choice.
inline constexpr const char* kNativeLanguagePref = "nativeLanguage";
inline constexpr const char* kNativeLanguageSelectedPref = "nativeLanguageSelected";
inline constexpr const char* kTargetLanguagePref = "targetLanguage";

/// The integer part of the persistent preference store that the language choice reads and
/// writes. The engine's store implements it with a thin adapter; tests use a map.
class LanguagePreferences {
  public:
    virtual ~LanguagePreferences() = default;
    /// The stored integer under `key`, or `defaultValue` when the key is missing.
    virtual int getInt(const std::string& key, int defaultValue) const = 0;
    /// Stores `value` under `key`; durable when the call returns.
    virtual void setInt(const std::string& key, int value) = 0;
};

}  // namespace wordsky
