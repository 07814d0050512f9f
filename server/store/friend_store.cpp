#include "server/store/friend_store.h"

#include <algorithm>

#include "server/store/player_store.h"

namespace wordsky::server {

bool FriendStore::areFriends(std::int64_t a, std::int64_t b) {
    if (a == b) return false;
    // One row per pair, the smaller id first, so that a pair cannot be stored twice.
    Statement s = db_.prepare("SELECT 1 FROM friendships WHERE player_a = ?1 AND player_b = ?2");
    s.bind(1, std::min(a, b)).bind(2, std::max(a, b));
    bool found = s.step();
    return found;
}

void FriendStore::addFriendship(std::int64_t a, std::int64_t b) {
    if (a == b) return;
    Statement s = db_.prepare(
        "INSERT OR IGNORE INTO friendships (player_a, player_b, since) VALUES (?1, ?2, ?3)");
    s.bind(1, std::min(a, b)).bind(2, std::max(a, b)).bind(3, PlayerStore::now()).run();
}

}  // namespace wordsky::server
