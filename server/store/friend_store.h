#pragma once

#include <cstdint>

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

  private:
    Database& db_;
};

}  // namespace wordsky::server
