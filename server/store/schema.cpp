#include "server/store/schema.h"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "server/features/nickname.h"

namespace wordsky::server {

namespace {

/// One step of the schema: fixed SQL, or code for what SQL cannot compute.
struct Step {
    const char* sql = nullptr;
    void (*code)(Database&) = nullptr;
};

/// Nickname keys were first folded for letter case only; they are now the Unicode NFKC case
/// fold, so every stored key is computed again. Where two nicknames now share a key, the
/// earlier player keeps it and the later keeps the name with no key (it can no longer be
/// chosen by anyone else, since the earlier holds the key).
void refoldNicknameKeys(Database& db) {
    std::vector<std::pair<std::int64_t, std::string>> named;
    {
        Statement s =
            db.prepare("SELECT id, nickname FROM players WHERE nickname IS NOT NULL ORDER BY id");
        while (s.step()) named.emplace_back(s.columnInt(0), s.columnText(1));
    }
    // Cleared first, so that no new key meets an old one under the unique index.
    db.prepare("UPDATE players SET nickname_key = NULL").run();
    std::set<std::string> taken;
    for (const auto& [id, nickname] : named) {
        std::string key = nicknameFold(nickname);
        if (!taken.insert(key).second) continue;
        db.prepare("UPDATE players SET nickname_key = ?2 WHERE id = ?1")
            .bind(1, id)
            .bind(2, key)
            .run();
    }
}

// Each entry moves the schema from its index to index + 1. Entries are never edited once
// released; a change of schema is a new entry at the end.
const std::vector<Step>& steps() {
    static const std::vector<Step> list = {
        {R"SQL(
CREATE TABLE players (
    id INTEGER PRIMARY KEY,
    account_kind TEXT NOT NULL,
    account_id TEXT NOT NULL,
    nickname TEXT,
    nickname_key TEXT UNIQUE,
    suggested_name TEXT NOT NULL DEFAULT '',
    gender INTEGER NOT NULL DEFAULT 0,
    native_language INTEGER NOT NULL DEFAULT 0,
    target_language INTEGER NOT NULL DEFAULT 0,
    character TEXT NOT NULL,
    tp INTEGER NOT NULL DEFAULT 0,
    ruby INTEGER NOT NULL DEFAULT 0,
    lp INTEGER NOT NULL DEFAULT 0,
    vision_energy INTEGER NOT NULL DEFAULT 0 CHECK (vision_energy >= 0),
    duel_wins INTEGER NOT NULL DEFAULT 0,
    duel_losses INTEGER NOT NULL DEFAULT 0,
    duel_draws INTEGER NOT NULL DEFAULT 0,
    joker_ekrankarartma INTEGER NOT NULL DEFAULT 0,
    joker_buz INTEGER NOT NULL DEFAULT 0,
    joker_sureuzat INTEGER NOT NULL DEFAULT 0,
    fcm_token TEXT NOT NULL DEFAULT '',
    country_code TEXT NOT NULL DEFAULT '',
    region TEXT NOT NULL DEFAULT '',
    rating INTEGER NOT NULL DEFAULT 0,
    rating_asked_at INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    last_login_at TEXT NOT NULL,
    UNIQUE (account_kind, account_id)
);
CREATE TABLE player_events (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    at TEXT NOT NULL,
    event TEXT NOT NULL
);
CREATE TABLE episode_progress (
    player_id INTEGER NOT NULL REFERENCES players(id),
    episode_id INTEGER NOT NULL,
    best_star INTEGER NOT NULL,
    completions INTEGER NOT NULL,
    last_completed_at TEXT NOT NULL,
    PRIMARY KEY (player_id, episode_id)
);
CREATE TABLE unlocked_categories (
    player_id INTEGER NOT NULL REFERENCES players(id),
    category_id INTEGER NOT NULL,
    PRIMARY KEY (player_id, category_id)
);
CREATE TABLE unlocked_episodes (
    player_id INTEGER NOT NULL REFERENCES players(id),
    episode_id INTEGER NOT NULL,
    PRIMARY KEY (player_id, episode_id)
);
CREATE TABLE portfolio (
    player_id INTEGER NOT NULL REFERENCES players(id),
    mode INTEGER NOT NULL,
    word_id INTEGER NOT NULL,
    language_id INTEGER NOT NULL,
    correct INTEGER NOT NULL DEFAULT 0,
    wrong INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (player_id, mode, word_id, language_id)
);
CREATE TABLE tutorials (
    player_id INTEGER NOT NULL REFERENCES players(id),
    tutorial_id INTEGER NOT NULL,
    completed_at TEXT NOT NULL,
    PRIMARY KEY (player_id, tutorial_id)
);
)SQL"},
        {nullptr, refoldNicknameKeys},
        // Nickname changes, promotion codes and the eggs they give.
        {R"SQL(
ALTER TABLE players ADD COLUMN nickname_changes INTEGER NOT NULL DEFAULT 0;
CREATE TABLE promo_redemptions (
    player_id INTEGER NOT NULL REFERENCES players(id),
    code TEXT NOT NULL,
    redeemed_at TEXT NOT NULL,
    PRIMARY KEY (player_id, code)
);
CREATE TABLE player_eggs (
    player_id INTEGER NOT NULL REFERENCES players(id),
    egg_kind INTEGER NOT NULL,
    count INTEGER NOT NULL CHECK (count >= 0),
    PRIMARY KEY (player_id, egg_kind)
);
)SQL"},
        // Friendships (duel invitations go to friends) and push messages for absent players.
        {R"SQL(
CREATE TABLE friendships (
    player_a INTEGER NOT NULL REFERENCES players(id),
    player_b INTEGER NOT NULL REFERENCES players(id),
    since TEXT NOT NULL,
    PRIMARY KEY (player_a, player_b),
    CHECK (player_a < player_b)
);
CREATE TABLE push_outbox (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    notification_type TEXT NOT NULL,
    game_id TEXT NOT NULL,
    sender_name TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX push_outbox_player ON push_outbox (player_id);
)SQL"},
        // Characters bought in the store; the list itself is the shared catalog file.
        {R"SQL(
CREATE TABLE player_characters (
    player_id INTEGER NOT NULL REFERENCES players(id),
    name TEXT NOT NULL,
    bought_at TEXT NOT NULL,
    PRIMARY KEY (player_id, name)
);
)SQL"},
        // Achievement and quest counters and the rewards collected. The lifetime counters start
        // from what the player has already done.
        {R"SQL(
CREATE TABLE task_counters (
    player_id INTEGER NOT NULL REFERENCES players(id),
    counter TEXT NOT NULL,
    value INTEGER NOT NULL CHECK (value >= 0),
    PRIMARY KEY (player_id, counter)
);
CREATE TABLE daily_counters (
    player_id INTEGER NOT NULL REFERENCES players(id),
    day TEXT NOT NULL,
    counter TEXT NOT NULL,
    value INTEGER NOT NULL CHECK (value >= 0),
    PRIMARY KEY (player_id, day, counter)
);
CREATE TABLE achievement_awards (
    player_id INTEGER NOT NULL REFERENCES players(id),
    target_id TEXT NOT NULL,
    collected_at TEXT NOT NULL,
    PRIMARY KEY (player_id, target_id)
);
CREATE TABLE quest_awards (
    player_id INTEGER NOT NULL REFERENCES players(id),
    day TEXT NOT NULL,
    quest_id TEXT NOT NULL,
    collected_at TEXT NOT NULL,
    PRIMARY KEY (player_id, day, quest_id)
);
INSERT INTO task_counters (player_id, counter, value)
    SELECT player_id, 'correct_answers', SUM(correct) FROM portfolio
    GROUP BY player_id HAVING SUM(correct) > 0;
INSERT INTO task_counters (player_id, counter, value)
    SELECT player_id, 'words_learned', COUNT(DISTINCT word_id) FROM portfolio
    WHERE correct > 0 GROUP BY player_id;
INSERT INTO task_counters (player_id, counter, value)
    SELECT player_id, 'episodes_won', SUM(completions) FROM episode_progress
    GROUP BY player_id HAVING SUM(completions) > 0;
INSERT INTO task_counters (player_id, counter, value)
    SELECT id, 'duels_won', duel_wins FROM players WHERE duel_wins > 0;
)SQL"},
        // Friend requests waiting for their addressee, and the friendships found by their second
        // player.
        {R"SQL(
CREATE TABLE friend_requests (
    from_player INTEGER NOT NULL REFERENCES players(id),
    to_player INTEGER NOT NULL REFERENCES players(id),
    sent_at TEXT NOT NULL,
    PRIMARY KEY (from_player, to_player),
    CHECK (from_player <> to_player)
);
CREATE INDEX friend_requests_to ON friend_requests (to_player);
CREATE INDEX friendships_b ON friendships (player_b);
)SQL"},
    };
    return list;
}

}  // namespace

int latestSchemaVersion() {
    return static_cast<int>(steps().size());
}

void migrate(Database& db, int target) {
    if (target > latestSchemaVersion()) {
        throw std::runtime_error("schema version " + std::to_string(target) + " is unknown");
    }
    for (;;) {
        Transaction tx(db);
        // Read under the lock: another node may have taken the same step meanwhile.
        db.lockSchema();
        int version = db.schemaVersion();
        if (version > latestSchemaVersion()) {
            throw std::runtime_error("database schema version " + std::to_string(version) +
                                     " is newer than this server (" +
                                     std::to_string(latestSchemaVersion()) + ")");
        }
        if (version >= target) return;
        const Step& step = steps()[static_cast<std::size_t>(version)];
        if (step.sql) db.execSchema(step.sql);
        if (step.code) step.code(db);
        db.setSchemaVersion(version + 1);
        tx.commit();
    }
}

}  // namespace wordsky::server
