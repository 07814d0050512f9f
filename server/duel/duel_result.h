#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/store/player_store.h"

namespace wordsky::server {

class GameServer;

/// One answered (or missed) word of a duel, for the word portfolio.
struct DuelAnswer {
    int wordId = 0;
    bool right = false;
};

/// How a duel ended for one side, what it earned and what it did.
struct DuelSideResult {
    std::int64_t playerId = 0;
    bool bot = false;
    std::string name;
    int targetLanguage = 0;
    int score = 0;
    int right = 0;
    int wrong = 0;  ///< wrong answers and misses
    std::vector<DuelAnswer> answers;
    DuelOutcome outcome = DuelOutcome::Draw;
    bool left = false;             ///< this side left the duel or stayed away too long
    bool opponentLeft = false;     ///< the other side did
    PlayerStore::DuelAward award;  ///< filled by recordDuelResult
};

/// The end of a duel; side 0 is the server's player 1.
struct DuelResult {
    std::array<DuelSideResult, 2> sides;
};

/// Stores a duel's end in the running unit of work: each player's outcome in the statistics,
/// the LP and TP awards, and every answer in the duel portfolio in the player's target language.
/// Bots keep statistics but earn no points (they would crowd the legends) and learn no words.
void recordDuelResult(GameServer& server, DuelResult& result);

/// The "gameOver" payload for `side`, every value as text.
nlohmann::json gameOverPayload(const DuelResult& result, int side);

/// A signed points text: "+20", "-10", "+0".
std::string signedPoints(std::int64_t value);

}  // namespace wordsky::server
