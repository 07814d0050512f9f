#pragma once

#include <cstdint>
#include <vector>

#include "server/store/database.h"

namespace wordsky::server {

/// Friend requests waiting for their addressee: one row per sender and addressee, so a request
/// is stored once whatever arrives at once. A change belongs to the transaction of the unit of
/// work that makes it (GameServer::runGuarded).
class FriendRequestStore {
  public:
    explicit FriendRequestStore(Database& db) : db_(db) {}

    /// Stores a request of `from` to `to`; false when that request is already waiting.
    bool addRequest(std::int64_t from, std::int64_t to);
    /// Takes the request of `from` to `to` away; false when there was none.
    bool removeRequest(std::int64_t from, std::int64_t to);
    bool hasRequest(std::int64_t from, std::int64_t to);
    /// The senders of the requests waiting for `playerId`, oldest first.
    std::vector<std::int64_t> requestsTo(std::int64_t playerId);

  private:
    Database& db_;
};

}  // namespace wordsky::server
