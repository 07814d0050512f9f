/*
 * Turns the "gameOver" payload into a typed record and judges it from this player's side. The
 * reading lambdas share the record and one success flag, so the first bad key ends the real
 * reading and is the one reported. The caller gets a complete record or nothing, and asks for the
 * outcome only once it has one.
 */
#include "duel/game_over_result.h"

#include "net/value_text.h"

namespace wordsky {

std::optional<GameOverResult> GameOverResult::read(const std::optional<nlohmann::json>& data,
                                                   std::string& problem) {
    GameOverResult r;
    bool ok = true;
    auto fail = [&](const char* key) {
        if (ok) problem = key;
        ok = false;
    };
    auto number = [&](const char* key, std::int32_t& out) {
        if (!ok) return;
        if (auto v = net::cleanedInt32(data, key)) {
            out = *v;
        } else {
            fail(key);
        }
    };
    auto text = [&](const char* key, std::string& out) {
        if (!ok) return;
        if (auto v = net::fieldText(data, key)) {
            out = *v;
        } else {
            fail(key);
        }
    };
    auto flag = [&](const char* key, bool& out) {
        if (!ok) return;
        if (auto v = net::cleanedBool(data, key)) {
            out = *v;
        } else {
            fail(key);
        }
    };
    // In the order the keys are read.
    number("yourScore", r.yourScore);
    number("yourTrueCount", r.yourTrueCount);
    number("yourFalseCount", r.yourFalseCount);
    text("yourName", r.yourName);
    text("yourLP", r.yourLP);
    text("yourTP", r.yourTP);
    number("opoonentScore", r.opoonentScore);
    number("opoonentTrueCount", r.opoonentTrueCount);
    number("opoonentFalseCount", r.opoonentFalseCount);
    text("opoonentName", r.opoonentName);
    text("opponentLP", r.opponentLP);
    text("opponentTP", r.opponentTP);
    flag("opponentDisconnected", r.opponentDisconnected);
    number("yourPlayerNumber", r.yourPlayerNumber);
    flag("player1Winner", r.player1Winner);
    flag("player2Winner", r.player2Winner);
    // By now `r` may be partly filled, so it is dropped as a whole.
    if (!ok) return std::nullopt;
    return r;
}

DuelOutcome GameOverResult::outcome() const {
    // Any number other than 1 counts as the second seat. With yourPlayerNumber 2 and only
    // player2Winner set, `mine` is true and `theirs` false, which is a win.
    const bool first = yourPlayerNumber == 1;
    const bool mine = first ? player1Winner : player2Winner;
    const bool theirs = first ? player2Winner : player1Winner;
    if (mine && !theirs) return DuelOutcome::Win;
    if (theirs && !mine) return DuelOutcome::Defeat;
    return DuelOutcome::Draw;
}

}  // namespace wordsky
