/*
 * Reads and writes the preference store through typed key constants, so that a key's name, type
 * and default travel together. The key's type selects the overload, and with it the store's
 * matching getter or setter. A separate list names the keys with their types.
 */
#include "core/pref_keys.h"

namespace wordsky {

int prefGet(const Prefs& prefs, const PrefKey<int>& key) {
    return prefs.getInt(key.name, key.defaultValue);
}
// The caller's default replaces the key's own for this read, so two screens can treat the same
// missing key differently.
int prefGet(const Prefs& prefs, const PrefKey<int>& key, int defaultValue) {
    return prefs.getInt(key.name, defaultValue);
}
float prefGet(const Prefs& prefs, const PrefKey<float>& key) {
    return prefs.getFloat(key.name, key.defaultValue);
}
float prefGet(const Prefs& prefs, const PrefKey<float>& key, float defaultValue) {
    return prefs.getFloat(key.name, defaultValue);
}
std::string prefGet(const Prefs& prefs, const PrefKey<std::string_view>& key) {
    return prefs.getString(key.name, std::string(key.defaultValue));
}
void prefSet(Prefs& prefs, const PrefKey<int>& key, int value) {
    prefs.setInt(key.name, value);
}
void prefSet(Prefs& prefs, const PrefKey<float>& key, float value) {
    prefs.setFloat(key.name, value);
}
void prefSet(Prefs& prefs, const PrefKey<std::string_view>& key, const std::string& value) {
    prefs.setString(key.name, value);
}
bool prefHas(const Prefs& prefs, const char* name) {
    // Tells whether a value is stored, which a read that falls back to a default cannot show.
    return prefs.hasKey(name);
}

const std::vector<PrefKeyInfo>& allPrefKeys() {
    // Built on the first call; later calls return the same list.
    static const std::vector<PrefKeyInfo> keys = [] {
        std::vector<PrefKeyInfo> k;
        auto i = [&](const PrefKey<int>& key) { k.push_back({key.name, "int"}); };
        auto f = [&](const PrefKey<float>& key) { k.push_back({key.name, "float"}); };
        auto s = [&](const PrefKey<std::string_view>& key) { k.push_back({key.name, "string"}); };
        using namespace pref;
        // Each helper accepts one key type, so a key listed under the wrong type does not compile.
        // A key left out does compile and is just absent from the list.
        i(privacyPolicy), f(soundVolume), f(musicVolume), i(nativeLanguage),
            i(nativeLanguageSelected);
        i(targetLanguage), i(activeVsPage), s(userID), s(userName), s(characterName),
            i(reloadCharacterImage);
        i(currentTeviPuan), i(currentRuby), i(selectedEpisodeID), s(rakipID), s(rakipUserName);
        s(rakipCharacterName), s(rakipArkadasmi), s(gameInviteAcceptWithNotificationDavetID),
            s(fcmToken);
        s(socialLocalUserId), s(socialLocalUserUsername), s(socialLocalUserUnderage),
            s(socialLocalUserIsGuest);
        return k;
    }();
    return keys;
}

}  // namespace wordsky
