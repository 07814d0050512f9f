/*
 * Writes a finished duel to the store and builds the closing message for each side.
 * recordDuelResult has to run before gameOverPayload, because it fills in the awards that the
 * payload shows.
 */
#include "server/duel/duel_result.h"

#include "server/duel/duel_rules.h"
#include "server/game_server.h"

namespace wordsky::server {

namespace {

const char* flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

std::string signedPoints(std::int64_t value) {
    // to_string already writes the minus sign, so only zero and above need a prefix.
    return (value < 0 ? "" : "+") + std::to_string(value);
}

void recordDuelResult(GameServer& server, DuelResult& result) {
    for (DuelSideResult& side : result.sides) {
        DuelAwardRule rule = duelAward(side.outcome, side.left);
        // The rule is zeroed rather than the side skipped, so the bot's outcome still reaches the
        // statistics with 0 LP and 0 TP.
        if (side.bot) rule = {};
        // The payload later reports what the store returns here, not the rule that was passed in.
        side.award =
            server.players().recordDuelOutcome(side.playerId, side.outcome, rule.lp, rule.tp);
        if (side.bot) continue;
        for (const DuelAnswer& answer : side.answers) {
            server.progress().countAnswer(side.playerId, PlayMode::Duel, answer.wordId,
                                          side.targetLanguage, answer.right);
        }
    }
}

nlohmann::json gameOverPayload(const DuelResult& result, int side) {
    // side must be 0 or 1, as it indexes the array directly. The winner flags do not depend on it,
    // and both are false in a draw.
    const DuelSideResult& me = result.sides[static_cast<std::size_t>(side)];
    const DuelSideResult& other = result.sides[static_cast<std::size_t>(1 - side)];
    // The keys as the client reads them, its misspelt "opoonent" ones included.
    return {
        {"yourScore", std::to_string(me.score)},
        {"yourTrueCount", std::to_string(me.right)},
        {"yourFalseCount", std::to_string(me.wrong)},
        {"yourName", me.name},
        {"yourLP", signedPoints(me.award.lp)},
        {"yourTP", signedPoints(me.award.tp)},
        {"opoonentScore", std::to_string(other.score)},
        {"opoonentTrueCount", std::to_string(other.right)},
        {"opoonentFalseCount", std::to_string(other.wrong)},
        {"opoonentName", other.name},
        {"opponentLP", signedPoints(other.award.lp)},
        {"opponentTP", signedPoints(other.award.tp)},
        {"opponentDisconnected", flag(me.opponentLeft)},
        {"yourPlayerNumber", std::to_string(side + 1)},
        {"player1Winner", flag(result.sides[0].outcome == DuelOutcome::Win)},
        {"player2Winner", flag(result.sides[1].outcome == DuelOutcome::Win)},
    };
}

}  // namespace wordsky::server
