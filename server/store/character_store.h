#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/store/database.h"

namespace wordsky::server {

/// The characters each player has bought. A change belongs to the transaction of the unit of
/// work that makes it (GameServer::runGuarded).
class CharacterStore {
  public:
    explicit CharacterStore(Database& db) : db_(db) {}

    /// Records that the player owns `name`; false when the player owned it already (the table
    /// holds one row per player and character, so nothing is bought twice).
    bool addOwned(std::int64_t playerId, const std::string& name);
    bool owns(std::int64_t playerId, const std::string& name);
    /// The characters the player has bought, in the order bought.
    std::vector<std::string> owned(std::int64_t playerId);

  private:
    Database& db_;
};

}  // namespace wordsky::server
