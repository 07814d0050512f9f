#pragma once

#include <cstdint>
#include <string>

#include "server/store/database.h"

namespace wordsky::server {

/// What gifts leave behind besides balances and unlocks: the promotion codes each player has
/// redeemed and the eggs held until opened. A change belongs to the transaction of the unit of
/// work that makes it (GameServer::runGuarded).
class GiftStore {
  public:
    explicit GiftStore(Database& db) : db_(db) {}

    /// Records a redemption; false when the player had already redeemed the code (the table
    /// holds one row per player and code, so a second one can never be recorded).
    bool recordRedemption(std::int64_t playerId, const std::string& code);

    /// Adds `count` (at least 0) eggs of store kind `eggKind` (1 to 4).
    void addEggs(std::int64_t playerId, int eggKind, int count);

  private:
    Database& db_;
};

}  // namespace wordsky::server
