/*
 * Appends notifications to a table and lists them per player; listing removes nothing, so a second
 * call returns the same messages again.
 */
#include "server/store/push_outbox.h"

#include "server/store/player_store.h"

namespace wordsky::server {

void PushOutbox::add(std::int64_t playerId, const std::string& notificationType,
                     const std::string& gameId, const std::string& senderName) {
    // The id is left out for the database to assign. There is no conflict clause, so two identical
    // calls store two messages.
    Statement s = db_.prepare(
        "INSERT INTO push_outbox (player_id, notification_type, game_id, sender_name, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    s.bind(1, playerId).bind(2, notificationType).bind(3, gameId).bind(4, senderName);
    s.bind(5, PlayerStore::now()).run();
}

std::vector<PushMessage> PushOutbox::messagesFor(std::int64_t playerId) {
    Statement s = db_.prepare(
        "SELECT id, player_id, notification_type, game_id, sender_name, created_at "
        "FROM push_outbox WHERE player_id = ?1 ORDER BY id");
    s.bind(1, playerId);
    std::vector<PushMessage> out;
    while (s.step()) {
        // Filled by position: the SELECT list must match the field order of PushMessage.
        out.push_back({s.columnInt(0), s.columnInt(1), s.columnText(2), s.columnText(3),
                       s.columnText(4), s.columnText(5)});
    }
    return out;
}

}  // namespace wordsky::server
