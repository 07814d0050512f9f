#pragma once

#include <optional>
#include <string>

#include "net/socket_io_event.h"

namespace wordsky {

class Prefs;

/// The opponent that "gameStart" names, every value read cleaned.
struct MatchedOpponent {
    std::string rakipID;
    std::string rakipCharacterName;
    std::string rakipUsername;
    std::string isFriend;

    /// The four values of `e`; nullopt (after one log line naming `screen`) when one is missing.
    static std::optional<MatchedOpponent> read(const net::SocketIOEvent& e, const char* screen);
    /// Stores the opponent for the duel screen: "rakipID", "rakipCharacterName",
    /// "rakipUserName" and "rakipArkadasmi", in this order.
    void store(Prefs& prefs) const;
};

}  // namespace wordsky
