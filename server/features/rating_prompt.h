#pragma once

#include <cstdint>

namespace wordsky::server {

class GameServer;
class Session;

/// Episode wins before the rating prompt is first pushed.
constexpr int kWinsBeforeRatingPrompt = 3;
/// Further episode wins before asking again after "ask me later".
constexpr int kWinsBetweenRatingPrompts = 5;

/// Pushes "showRatePopup" to `session` when the player's win count has reached the next
/// asking point: never after a star rating or "never ask again", first after
/// kWinsBeforeRatingPrompt wins, then kWinsBetweenRatingPrompts wins after each "later".
void maybeAskForRating(GameServer& server, Session& session, std::int64_t playerId);

}  // namespace wordsky::server
