#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "server/gift.h"

namespace wordsky::server {

class GameServer;

/// Grants every gift of `gifts` to the player, as part of the running unit of work, so that
/// they are stored together or not at all: balances and jokers grow, eggs are kept for the
/// store to open, unlocks open their category or episode (value − 1).
void grantGifts(GameServer& server, std::int64_t playerId, const std::vector<Gift>& gifts);

/// The list as the gift-card popup reads it: [{"type": KIND, "value": N}], values JSON numbers.
nlohmann::json giftsJson(const std::vector<Gift>& gifts);

}  // namespace wordsky::server
