#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "server/duel/duel_bot.h"
#include "server/store/player_store.h"

namespace wordsky::server {

/// The bot's accounts: one player of the server per bot level, so that a bot opponent has an id,
/// a name, a character and statistics like anyone (a rematch against it, a friend request, the
/// portraits). Their ids by level, 1-based: `ids[level - 1]`.
struct BotPlayers {
    std::array<std::int64_t, kBotLevels> ids{};

    /// The level of `playerId`, or 0 when it is not a bot.
    int levelOf(std::int64_t playerId) const;
    std::int64_t idOf(int level) const;
};

/// Finds the bot accounts, creating the missing ones (with `character`) in the running
/// transaction. A bot's nickname is reserved like a player's unless a player took it first, in
/// which case the bot still plays under it.
BotPlayers ensureBotPlayers(PlayerStore& players, const std::string& character);

}  // namespace wordsky::server
