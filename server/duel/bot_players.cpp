/*
 * Gives each bot level a stored player account, found again by its account name or created on
 * first use, and maps between levels and the resulting player ids.
 */
#include "server/duel/bot_players.h"

#include <algorithm>

#include "server/features/nickname.h"

namespace wordsky::server {

namespace {

const std::array<const char*, kBotLevels> kBotNames = {
    "SkyBot Rookie", "SkyBot Scout", "SkyBot Ranger", "SkyBot Expert", "SkyBot Master"};

}  // namespace

int BotPlayers::levelOf(std::int64_t playerId) const {
    auto it = std::find(ids.begin(), ids.end(), playerId);
    return it == ids.end() ? 0 : static_cast<int>(it - ids.begin()) + 1;
}

// Levels outside the range are clamped, so 0 yields the id of level 1.
std::int64_t BotPlayers::idOf(int level) const {
    return ids[static_cast<std::size_t>(std::clamp(level, 1, kBotLevels) - 1)];
}

BotPlayers ensureBotPlayers(PlayerStore& players, const std::string& character) {
    BotPlayers bots;
    for (int level = 1; level <= kBotLevels; ++level) {
        const std::string account = "level-" + std::to_string(level);
        auto bot = players.findByAccount(AccountKind::Bot, account);
        if (!bot) bot = players.create(AccountKind::Bot, account, "", character, 0);
        // Naming happens just while the nickname is empty, so later starts leave a named bot
        // alone.
        if (bot->nickname.empty()) {
            const std::string name = kBotNames[static_cast<std::size_t>(level - 1)];
            // No player's key can hold a control character, so the fallback never clashes.
            std::string key = nicknameKey(name).value_or("");
            if (key.empty() || !players.setNickname(bot->id, name, key, 0)) {
                // The literal is split because a hex escape takes in every hex digit after it, and
                // the "b" of "bot-" is one. The level in the key keeps the bots' fallback keys
                // apart.
                players.setNickname(bot->id, name,
                                    "\x01"
                                    "bot-" +
                                        std::to_string(level),
                                    0);
            }
        }
        bots.ids[static_cast<std::size_t>(level - 1)] = bot->id;
    }
    return bots;
}

}  // namespace wordsky::server
