/*
 * Applies a list of gifts to one player's stored state and renders the same list as JSON for a
 * reply. Each gift is dispatched on its kind to the player store, the gift store or the progress
 * store, in list order, so a kind that appears twice is applied twice. The two functions share no
 * state and read the list without changing it.
 */
#include "server/features/gifts.h"

#include "server/game_server.h"

namespace wordsky::server {

void grantGifts(GameServer& server, std::int64_t playerId, const std::vector<Gift>& gifts) {
    PlayerStore& players = server.players();
    for (const Gift& gift : gifts) {
        switch (gift.kind) {
            case GiftKind::Tp:
                players.addTp(playerId, gift.value);
                break;
            case GiftKind::Ruby:
                players.addRuby(playerId, gift.value);
                break;
            case GiftKind::JokerFreeze:
                players.addJokers(playerId, Joker::Freeze, gift.value);
                break;
            case GiftKind::JokerDim:
                players.addJokers(playerId, Joker::Dim, gift.value);
                break;
            case GiftKind::JokerTime:
                players.addJokers(playerId, Joker::Time, gift.value);
                break;
            // The four egg kinds share one path, with eggKindOf translating the gift kind for the
            // store.
            case GiftKind::BrownEgg:
            case GiftKind::BlueEgg:
            case GiftKind::GreenEgg:
            case GiftKind::PurpleEgg:
                server.gifts().addEggs(playerId, eggKindOf(gift.kind), gift.value);
                break;
            case GiftKind::UnlockCategory:
                // Gift values number categories from 1 and the store from 0, so a value of 3
                // unlocks index 2.
                server.progress().unlockCategory(playerId, gift.value - 1);
                break;
            case GiftKind::UnlockEpisode:
                server.progress().unlockEpisode(playerId, gift.value - 1);
                break;
        }
    }
}

nlohmann::json giftsJson(const std::vector<Gift>& gifts) {
    nlohmann::json list = nlohmann::json::array();
    for (const Gift& gift : gifts) {
        list.push_back({{"type", giftKindName(gift.kind)}, {"value", gift.value}});
    }
    return list;
}

}  // namespace wordsky::server
