#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/store/database.h"

namespace wordsky::server {

/// One push notification waiting to be delivered to a player's device.
struct PushMessage {
    std::int64_t id = 0;
    std::int64_t playerId = 0;
    std::string notificationType;  ///< the message's "notification_type" ("game_invite")
    std::string gameId;            ///< the message's "game_id" (an invitation id)
    std::string senderName;        ///< who the message is from, for its text
    std::string createdAt;
};

/// The push notifications written for players who are not connected. The server only writes
/// them, in the transaction of the unit of work that decides to send them; delivering them to
/// the push service (with the player's token) is the work of whatever reads this table, so a
/// notification is never lost to a crash between the decision and the delivery.
class PushOutbox {
  public:
    explicit PushOutbox(Database& db) : db_(db) {}

    void add(std::int64_t playerId, const std::string& notificationType, const std::string& gameId,
             const std::string& senderName);
    /// The messages of a player, oldest first.
    std::vector<PushMessage> messagesFor(std::int64_t playerId);

  private:
    Database& db_;
};

}  // namespace wordsky::server
