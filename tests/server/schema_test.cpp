// Schema steps applied to a file written by an older build.
#include "server/store/schema.h"

#include <gtest/gtest.h>

#include "server/store/database.h"
#include "server/store/player_store.h"

namespace wordsky::server {
namespace {

std::optional<std::string> keyOf(Database& db, int playerId) {
    Statement s = db.prepare("SELECT nickname_key FROM players WHERE id = ?1");
    s.bind(1, playerId);
    if (!s.step() || s.columnIsNull(0)) return std::nullopt;
    return s.columnText(0);
}

TEST(Schema, NicknameKeysOfAnOlderFileAreNormalisedAndAnEarlierPlayerKeepsAClash) {
    auto folder =
        std::filesystem::temp_directory_path() / ("wsk-schema-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const auto file = folder / "server.sqlite";
    {
        Database db(file);
        migrate(db, 1);
        // Keys as the first build folded them: letter case only.
        db.execFixed(R"SQL(
INSERT INTO players (id, account_kind, account_id, nickname, nickname_key, character,
                     created_at, last_login_at) VALUES
  (1, 'device', 'a', 'Straße', 'straße', 'Explorer', '', ''),
  (2, 'device', 'b', 'STRASSE', 'strasse', 'Explorer', '', ''),
  (3, 'device', 'c', 'Ｆｕｌｌｗｉｄｔｈ', 'ｆｕｌｌｗｉｄｔｈ', 'Explorer', '', ''),
  (4, 'device', 'd', NULL, NULL, 'Explorer', '', '');
)SQL");
    }
    {
        Database db(file);
        migrate(db);
        EXPECT_EQ(db.schemaVersion(), latestSchemaVersion());
        EXPECT_EQ(keyOf(db, 1), "strasse");
        // The same name once normalised: the earlier player holds the key, the later keeps its
        // name without one.
        EXPECT_EQ(keyOf(db, 2), std::nullopt);
        EXPECT_EQ(keyOf(db, 3), "fullwidth");
        EXPECT_EQ(keyOf(db, 4), std::nullopt);
        PlayerStore players(db);
        EXPECT_TRUE(players.nicknameTaken("strasse", 99));
        EXPECT_EQ(players.find(2)->nickname, "STRASSE");
        // Players of an older file have made no nickname change yet.
        EXPECT_EQ(players.find(1)->nicknameChanges, 0);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace wordsky::server
