#include "server/store/friend_request_store.h"

#include "server/store/player_store.h"

namespace wordsky::server {

bool FriendRequestStore::addRequest(std::int64_t from, std::int64_t to) {
    Statement s = db_.prepare(
        "INSERT INTO friend_requests (from_player, to_player, sent_at) "
        "VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
    s.bind(1, from).bind(2, to).bind(3, PlayerStore::now()).run();
    return db_.changes() == 1;
}

bool FriendRequestStore::removeRequest(std::int64_t from, std::int64_t to) {
    Statement s =
        db_.prepare("DELETE FROM friend_requests WHERE from_player = ?1 AND to_player = ?2");
    s.bind(1, from).bind(2, to).run();
    return db_.changes() == 1;
}

bool FriendRequestStore::hasRequest(std::int64_t from, std::int64_t to) {
    Statement s =
        db_.prepare("SELECT 1 FROM friend_requests WHERE from_player = ?1 AND to_player = ?2");
    s.bind(1, from).bind(2, to);
    bool found = s.step();
    return found;
}

std::vector<std::int64_t> FriendRequestStore::requestsTo(std::int64_t playerId) {
    Statement s =
        db_.prepare("SELECT from_player FROM friend_requests WHERE to_player = ?1 ORDER BY rowid");
    s.bind(1, playerId);
    std::vector<std::int64_t> out;
    while (s.step()) out.push_back(s.columnInt(0));
    return out;
}

}  // namespace wordsky::server
