#pragma once

#include <cstdint>
#include <vector>

#include "server/store/database.h"

namespace wordsky::server {

/// Friendships between players: a pair is friends or not, the same both ways. A change belongs to
/// the transaction of the unit of work that makes it (GameServer::runGuarded).
class FriendStore {
  public:
    explicit FriendStore(Database& db) : db_(db) {}

    /// True when `a` and `b` are friends; a player is never a friend of itself.
    bool areFriends(std::int64_t a, std::int64_t b);
    /// Makes `a` and `b` friends; nothing when they already are or `a` equals `b`.
    void addFriendship(std::int64_t a, std::int64_t b);

    /// Ends the friendship of `a` and `b`; false when they were not friends.
    bool removeFriendship(std::int64_t a, std::int64_t b);
    /// The friends of `playerId`, longest friendship first.
    std::vector<std::int64_t> friendsOf(std::int64_t playerId);

  private:
    Database& db_;
};

}  // namespace wordsky::server
