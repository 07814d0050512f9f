#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/language_preferences.h"
#include "engine/prefs.h"

namespace wordsky {

/// One key of the preference store with its type and the default used when it is missing.
/// Every key the game reads or writes is declared once, below; code names keys only
/// through these constants.
template <typename T>
struct PrefKey {
    const char* name;
    T defaultValue;
};

namespace pref {

// Consent and first-run settings.
inline constexpr PrefKey<int> privacyPolicy{"privacyPolicy", -1};
/// The splash screen reads the volumes with its own defaults (1.0 and 0.5); the other
/// screens read them without one.
inline constexpr PrefKey<float> soundVolume{"soundVolume", 0.0f};
inline constexpr PrefKey<float> musicVolume{"musicVolume", 0.0f};
// Languages: the names live with the language choice, which the server-free content code uses.
inline constexpr PrefKey<int> nativeLanguage{kNativeLanguagePref, 0};
inline constexpr PrefKey<int> nativeLanguageSelected{kNativeLanguageSelectedPref, 0};
inline constexpr PrefKey<int> targetLanguage{kTargetLanguagePref, 0};
// Main menu routing.
inline constexpr PrefKey<int> activeVsPage{"activeVsPage", 0};
// The player.
inline constexpr PrefKey<std::string_view> userID{"userID", ""};
inline constexpr PrefKey<std::string_view> userName{"userName", ""};
inline constexpr PrefKey<std::string_view> characterName{"characterName", ""};
inline constexpr PrefKey<int> reloadCharacterImage{"reloadCharacterImage", 0};
inline constexpr PrefKey<int> currentTeviPuan{"currentTeviPuan", 0};
inline constexpr PrefKey<int> currentRuby{"currentRuby", 0};
// Single player.
inline constexpr PrefKey<int> selectedEpisodeID{"selectedEpisodeID", -1};
// The duel opponent.
inline constexpr PrefKey<std::string_view> rakipID{"rakipID", ""};
inline constexpr PrefKey<std::string_view> rakipUserName{"rakipUserName", ""};
inline constexpr PrefKey<std::string_view> rakipCharacterName{"rakipCharacterName", ""};
inline constexpr PrefKey<std::string_view> rakipArkadasmi{"rakipArkadasmi", "0"};
// Push messaging.
inline constexpr PrefKey<std::string_view> gameInviteAcceptWithNotificationDavetID{
    "gameInviteAcceptWithNotificationDavetID", ""};
inline constexpr PrefKey<std::string_view> fcmToken{"fcmToken", ""};
// The platform's game-services account.
inline constexpr PrefKey<std::string_view> socialLocalUserId{"SocialLocalUser_id", ""};
inline constexpr PrefKey<std::string_view> socialLocalUserUsername{"SocialLocalUser_username", ""};
inline constexpr PrefKey<std::string_view> socialLocalUserUnderage{"SocialLocalUser_underage", ""};
inline constexpr PrefKey<std::string_view> socialLocalUserIsGuest{"SocialLocalUser_isGuest", "-1"};

}  // namespace pref

/// Typed access through the catalogue. `get` uses the key's default unless one is given.
int prefGet(const Prefs& prefs, const PrefKey<int>& key);
int prefGet(const Prefs& prefs, const PrefKey<int>& key, int defaultValue);
float prefGet(const Prefs& prefs, const PrefKey<float>& key);
float prefGet(const Prefs& prefs, const PrefKey<float>& key, float defaultValue);
std::string prefGet(const Prefs& prefs, const PrefKey<std::string_view>& key);
void prefSet(Prefs& prefs, const PrefKey<int>& key, int value);
void prefSet(Prefs& prefs, const PrefKey<float>& key, float value);
void prefSet(Prefs& prefs, const PrefKey<std::string_view>& key, const std::string& value);
bool prefHas(const Prefs& prefs, const char* name);

/// Every key of the catalogue with its type ("int", "float", "string"), for tests and tools.
struct PrefKeyInfo {
    std::string name;
    std::string type;
};
const std::vector<PrefKeyInfo>& allPrefKeys();

/// The engine's store seen through the small interface of the language choice.
class PrefsLanguageAdapter : public LanguagePreferences {
  public:
    explicit PrefsLanguageAdapter(Prefs& prefs) : prefs_(prefs) {}
    int getInt(const std::string& key, int defaultValue) const override {
        return prefs_.getInt(key, defaultValue);
    }
    void setInt(const std::string& key, int value) override { prefs_.setInt(key, value); }

  private:
    Prefs& prefs_;
};

}  // namespace wordsky
