/*
 * Builds the name and JSON payload of outgoing events and returns them; sending is left to the
 * caller. The functions share no state and can be called in any order. Numbers are written into
 * the payloads as decimal strings, so a new builder should follow the same form.
 */
#include "core/game_events.h"

namespace wordsky::core::events {

namespace {
net::SocketIOEvent bare(const char* name) {
    // The payload is absent altogether, which differs from sending an empty object.
    return {name, std::nullopt};
}
}  // namespace

net::SocketIOEvent login(const LoginFields& fields) {
    nlohmann::json data = {
        {"deviceID", fields.deviceId},
        {"applicationVersion", fields.applicationVersion},
        {"id", fields.accountId},
        {"google_or_apple", "GOOGLE"},
        {"username", fields.accountName},
        {"underage", fields.underage},
        {"nativeLanguage", std::to_string(fields.nativeLanguage)},
        {"targetLanguage", std::to_string(fields.targetLanguage)},
    };
    // The three place fields are added together or not at all: a login has eleven fields with a
    // place and eight without.
    if (fields.place) {
        data["country_code"] = fields.place->countryCode;
        data["state"] = fields.place->state;
        data["ip"] = fields.place->ip;
    }
    return {"login", std::move(data)};
}

net::SocketIOEvent newUserPopup(const std::string& nickname, int gender) {
    return {"newUserPopup",
            nlohmann::json{{"username", nickname}, {"gender", std::to_string(gender)}}};
}

net::SocketIOEvent changeTargetLanguage(int language) {
    return {"changeTargetLanguage", nlohmann::json{{"targetLanguage", std::to_string(language)}}};
}

net::SocketIOEvent balanceRequest() {
    return bare("getTPandRuby");
}

net::SocketIOEvent promoCode(const std::string& code) {
    return {"promoCode", nlohmann::json{{"code", code}}};
}

net::SocketIOEvent profileRequest() {
    return bare("userProfile");
}

net::SocketIOEvent soloAnswer(bool correct, int wordId) {
    // Whether the answer was right is told by the event name alone. For example, a wrong answer
    // for word 42 gives "iClickedSingleFalse" with "kelime_id" set to "42".
    return {correct ? "iClickedSingleTrue" : "iClickedSingleFalse",
            nlohmann::json{{"kelime_id", std::to_string(wordId)}}};
}

net::SocketIOEvent joinDuelQueue() {
    return bare("multiplayerSirayaEkle");
}

net::SocketIOEvent leaveDuelQueue() {
    return bare("multiplayerSiradanSil");
}

net::SocketIOEvent duelReady() {
    return bare("imReady3");
}

net::SocketIOEvent duelAnswer(int wordId) {
    // The "no picture" value -1 takes the same path and is sent as "-1".
    return {"iClicked", nlohmann::json{{"word", std::to_string(wordId)}}};
}

net::SocketIOEvent readyForNewWord() {
    return bare("imReadyForNewWord");
}

net::SocketIOEvent duelPing() {
    return bare("ping");
}

net::SocketIOEvent leaveDuel() {
    return bare("iWantLeaveMultiGame");
}

const char* jokerEventName(Joker joker) {
    // Without a default case, a compiler that checks enum switches can report a Joker that has no
    // name yet. The strings are literals, so the returned pointer stays valid for the whole run.
    switch (joker) {
        case Joker::Dimming:
            return "OzelGuc_EkranKarartma";
        case Joker::Freeze:
            return "OzelGuc_KelimeBuz";
        case Joker::Time:
            return "OzelGuc_SureUzat";
    }
    return "";
}

const char* jokerCountField(Joker joker) {
    // A new Joker needs an entry here as well as in jokerEventName, otherwise its count field is
    // "".
    switch (joker) {
        case Joker::Dimming:
            return "joker_ekrankarartma";
        case Joker::Freeze:
            return "joker_buz";
        case Joker::Time:
            return "joker_sureuzat";
    }
    return "";
}

net::SocketIOEvent playJoker(Joker joker) {
    return bare(jokerEventName(joker));
}

net::SocketIOEvent sendEmoji(int emojiId) {
    return {"sendEmoji", nlohmann::json{{"emojiID", std::to_string(emojiId)}}};
}

}  // namespace wordsky::core::events
