/*
 * Keeps redeemed codes and unopened eggs with one conditional statement per change, so the
 * database decides whether it applies and changes() carries the answer back.
 */
#include "server/store/gift_store.h"

#include "server/store/player_store.h"

namespace wordsky::server {

bool GiftStore::recordRedemption(std::int64_t playerId, const std::string& code) {
    Statement s = db_.prepare(
        "INSERT INTO promo_redemptions (player_id, code, redeemed_at) "
        "VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
    s.bind(1, playerId).bind(2, code).bind(3, PlayerStore::now()).run();
    return db_.changes() == 1;
}

void GiftStore::addEggs(std::int64_t playerId, int eggKind, int count) {
    // On conflict, excluded.count is the amount this call tried to insert: 3 eggs held and 2 added
    // leave 5.
    Statement s = db_.prepare(
        "INSERT INTO player_eggs (player_id, egg_kind, count) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (player_id, egg_kind) DO UPDATE SET count = player_eggs.count + "
        "excluded.count");
    s.bind(1, playerId).bind(2, eggKind).bind(3, count < 0 ? 0 : count).run();
}

bool GiftStore::takeEgg(std::int64_t playerId, int eggKind) {
    // Test and decrement are one statement: a count of 1 drops to 0, and the next call matches no
    // row and returns false.
    Statement s = db_.prepare(
        "UPDATE player_eggs SET count = count - 1 "
        "WHERE player_id = ?1 AND egg_kind = ?2 AND count > 0");
    s.bind(1, playerId).bind(2, eggKind).run();
    return db_.changes() == 1;
}

}  // namespace wordsky::server
