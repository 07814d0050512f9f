/*
 * Carries the opponent from a "gameStart" event into the preferences, from which the revenge and
 * friend requests later take the id; store() comes after a successful read() and before the scene
 * switch.
 */
#include "duel/matched_opponent.h"

#include "core/pref_keys.h"
#include "engine/log.h"
#include "net/value_text.h"

namespace wordsky {

std::optional<MatchedOpponent> MatchedOpponent::read(const net::SocketIOEvent& e,
                                                     const char* screen) {
    auto id = net::fieldText(e.data, "rakipID");
    auto character = net::fieldText(e.data, "rakipCharacterName");
    auto name = net::fieldText(e.data, "rakipUsername");
    auto isFriend = net::fieldText(e.data, "isFriend");
    // All four are fetched before this test, so one warning covers any gap and no partial opponent
    // is returned.
    if (!id || !character || !name || !isFriend) {
        log().warn("{}: \"gameStart\" without its opponent; ignored", screen);
        return std::nullopt;
    }
    return MatchedOpponent{*id, *character, *name, *isFriend};
}

void MatchedOpponent::store(Prefs& prefs) const {
    prefSet(prefs, pref::rakipID, rakipID);
    prefSet(prefs, pref::rakipCharacterName, rakipCharacterName);
    prefSet(prefs, pref::rakipUserName, rakipUsername);
    prefSet(prefs, pref::rakipArkadasmi, isFriend);
}

}  // namespace wordsky
