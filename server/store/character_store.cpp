#include "server/store/character_store.h"

#include "server/store/player_store.h"

namespace wordsky::server {

bool CharacterStore::addOwned(std::int64_t playerId, const std::string& name) {
    Statement s = db_.prepare(
        "INSERT INTO player_characters (player_id, name, bought_at) "
        "VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
    s.bind(1, playerId).bind(2, name).bind(3, PlayerStore::now()).run();
    return db_.changes() == 1;
}

bool CharacterStore::owns(std::int64_t playerId, const std::string& name) {
    Statement s = db_.prepare("SELECT 1 FROM player_characters WHERE player_id = ?1 AND name = ?2");
    s.bind(1, playerId).bind(2, name);
    return s.step();
}

std::vector<std::string> CharacterStore::owned(std::int64_t playerId) {
    Statement s =
        db_.prepare("SELECT name FROM player_characters WHERE player_id = ?1 ORDER BY rowid");
    s.bind(1, playerId);
    std::vector<std::string> names;
    while (s.step()) names.push_back(s.columnText(0));
    return names;
}

}  // namespace wordsky::server
