// Legends: the hundred best duel players.
#include "server/features/features.h"
#include "server/game_server.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

constexpr int kLegendsLength = 100;

// Sends the rows in the order topByDuelPoints returns them. No row carries a rank, so its position
// in the array is all that tells the place. Without any player the reply holds an empty array
// rather than null, because the list starts as json::array().
void onTop100(EventContext& ctx) {
    json list = json::array();
    for (const PlayerRecord& p : ctx.server.players().topByDuelPoints(kLegendsLength)) {
        list.push_back({{"galibiyet", p.duelWins},
                        {"maglubiyet", p.duelLosses},
                        {"beraberlik", p.duelDraws},
                        {"player", p.nickname},
                        {"lp", p.lp},
                        {"character", p.character}});
    }
    ctx.session.emit("takeTop100", {{"top100", list}});
}

}  // namespace

void registerLegendEvents(EventRegistry& registry) {
    registry.add("getTop100", Access::LoggedIn, onTop100);
}

}  // namespace wordsky::server
