/*
 * Holds a friendship as a single row with the smaller player id in player_a and the larger in
 * player_b. The methods that take a pair put it in that order before binding, so callers may pass
 * the two ids either way round, while friendsOf has to look for its player in both columns.
 */
#include "server/store/friend_store.h"

#include <algorithm>

#include "server/store/player_store.h"

namespace wordsky::server {

bool FriendStore::areFriends(std::int64_t a, std::int64_t b) {
    if (a == b) return false;
    // One row per pair, the smaller id first, so that a pair cannot be stored twice.
    Statement s = db_.prepare("SELECT 1 FROM friendships WHERE player_a = ?1 AND player_b = ?2");
    // areFriends(9, 4) and areFriends(4, 9) both look for the row (4, 9).
    s.bind(1, std::min(a, b)).bind(2, std::max(a, b));
    bool found = s.step();
    return found;
}

void FriendStore::addFriendship(std::int64_t a, std::int64_t b) {
    if (a == b) return;
    Statement s = db_.prepare(
        "INSERT INTO friendships (player_a, player_b, since) VALUES (?1, ?2, ?3) ON CONFLICT DO "
        "NOTHING");
    s.bind(1, std::min(a, b)).bind(2, std::max(a, b)).bind(3, PlayerStore::now()).run();
}

bool FriendStore::removeFriendship(std::int64_t a, std::int64_t b) {
    if (a == b) return false;
    Statement s = db_.prepare("DELETE FROM friendships WHERE player_a = ?1 AND player_b = ?2");
    s.bind(1, std::min(a, b)).bind(2, std::max(a, b)).run();
    // An ordered pair matches one row or none, so 0 changes means the two were not friends.
    return db_.changes() == 1;
}

std::vector<std::int64_t> FriendStore::friendsOf(std::int64_t playerId) {
    // CASE picks the other side of the row: for player 4, the row (4, 9) gives 9 and the row (2,
    // 4) gives 2.
    Statement s = db_.prepare(
        "SELECT CASE WHEN player_a = ?1 THEN player_b ELSE player_a END FROM friendships "
        "WHERE player_a = ?1 OR player_b = ?1 ORDER BY rowid");
    s.bind(1, playerId);
    std::vector<std::int64_t> out;
    while (s.step()) out.push_back(s.columnInt(0));
    return out;
}

}  // namespace wordsky::server
