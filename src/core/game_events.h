// The events the game sends to the server, with their payloads: one builder per event, used by
// the screens and by the load tool's players, so that both send exactly the same thing.
#pragma once

#include <optional>
#include <string>

#include "net/socket_io_event.h"

namespace wordsky::core::events {

/// Where the player is, as the country lookup reported it ("None" when unknown).
struct LoginPlace {
    std::string countryCode;
    std::string state;
    std::string ip;
};

/// What a "login" carries. An empty `accountId` logs in a guest known by `deviceId`.
struct LoginFields {
    std::string deviceId;
    std::string applicationVersion;
    std::string accountId;
    std::string accountName;
    std::string underage;  ///< "True", "False" or "" for a guest
    int nativeLanguage = 0;
    int targetLanguage = 0;
    /// Sent by the first login of a start; the duel's login after a reconnect has none.
    std::optional<LoginPlace> place;
};

net::SocketIOEvent login(const LoginFields& fields);
/// The new player's nickname and gender (1 or 2).
net::SocketIOEvent newUserPopup(const std::string& nickname, int gender);
net::SocketIOEvent changeTargetLanguage(int language);
/// Asks for the balances; the server answers "myTPandRuby".
net::SocketIOEvent balanceRequest();
net::SocketIOEvent promoCode(const std::string& code);
/// Asks for the player's profile (statistics and joker counts); answered "userProfile".
net::SocketIOEvent profileRequest();

/// One answer of a single-player round for the word `wordId`.
net::SocketIOEvent soloAnswer(bool correct, int wordId);

net::SocketIOEvent joinDuelQueue();
net::SocketIOEvent leaveDuelQueue();
/// The duel screen is open: the server may count down.
net::SocketIOEvent duelReady();
/// The picture tapped: `wordId`, or -1 for none.
net::SocketIOEvent duelAnswer(int wordId);
net::SocketIOEvent readyForNewWord();
/// The duel screen's latency probe; answered with "pong".
net::SocketIOEvent duelPing();
net::SocketIOEvent leaveDuel();

enum class Joker { Dimming, Freeze, Time };
/// The event that plays `joker`; the opponent receives an event of the same name.
const char* jokerEventName(Joker joker);
net::SocketIOEvent playJoker(Joker joker);
/// The field of the "userProfile" answer that holds how many of `joker` the player owns.
const char* jokerCountField(Joker joker);
/// An emoji for the opponent, who receives it as "takeEmoji".
net::SocketIOEvent sendEmoji(int emojiId);

}  // namespace wordsky::core::events
