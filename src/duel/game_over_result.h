#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace wordsky {

/// How a duel ended for this player.
enum class DuelOutcome { Win, Defeat, Draw };

/// Everything "gameOver" says, read as a whole before the screen changes: both players' scores,
/// answers, names and points, who left and who won in the server's numbering.
struct GameOverResult {
    std::int32_t yourScore = 0;
    std::int32_t yourTrueCount = 0;
    std::int32_t yourFalseCount = 0;
    std::string yourName;
    std::string yourLP;
    std::string yourTP;
    std::int32_t opoonentScore = 0;
    std::int32_t opoonentTrueCount = 0;
    std::int32_t opoonentFalseCount = 0;
    std::string opoonentName;
    std::string opponentLP;
    std::string opponentTP;
    bool opponentDisconnected = false;
    std::int32_t yourPlayerNumber = 0;
    bool player1Winner = false;
    bool player2Winner = false;

    /// Reads every key, each cleaned; nullopt with the first key that is missing or does not
    /// parse in `problem`, so that a broken event changes nothing.
    static std::optional<GameOverResult> read(const std::optional<nlohmann::json>& data,
                                              std::string& problem);

    /// The outcome from this player's view: the server's player 1 is this player only when
    /// yourPlayerNumber is 1; two winners or none are a draw.
    DuelOutcome outcome() const;
};

}  // namespace wordsky
