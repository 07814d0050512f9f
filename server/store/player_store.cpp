/*
 * Turns requests about a player into statements on the players and player_events tables, and rows
 * back into PlayerRecord values. Whole-record reads share kColumns and readOne, which must agree
 * on column order. Balance changes are computed inside the UPDATE, so a floor or a
 * sufficient-funds test works on the stored value. Methods that can refuse a change read
 * db_.changes() right after run(), before another statement replaces that count. Those that report
 * a new balance or an award read the row again with find.
 */
#include "server/store/player_store.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <unordered_map>
#include <vector>

namespace wordsky::server {

namespace {

// readOne reads these columns by position, so a column added, removed or moved here needs the same
// change in its indexes. COALESCE turns the NULL of a player without a nickname into an empty
// text.
const char* kColumns =
    "id, account_kind, account_id, COALESCE(nickname, ''), suggested_name, gender, "
    "native_language, target_language, character, tp, ruby, lp, vision_energy, duel_wins, "
    "duel_losses, duel_draws, joker_ekrankarartma, joker_buz, joker_sureuzat, rating, "
    "rating_asked_at, nickname_changes";

// These texts are stored in account_kind and matched by findByAccount, and the search and ranking
// queries compare with 'bot' literally. Changing one would cut existing rows off from their
// accounts. kindFromName is the inverse and must be kept in step.
std::string kindName(AccountKind kind) {
    switch (kind) {
        case AccountKind::Device:
            return "device";
        case AccountKind::GameServices:
            return "games";
        case AccountKind::Social:
            return "social";
        case AccountKind::Bot:
            return "bot";
    }
    return "device";
}

// A text that matches none of the three names, including "device" itself, reads as Device.
AccountKind kindFromName(const std::string& name) {
    if (name == "games") return AccountKind::GameServices;
    if (name == "social") return AccountKind::Social;
    if (name == "bot") return AccountKind::Bot;
    return AccountKind::Device;
}

int asInt(const Statement& s, int column) {
    return static_cast<int>(s.columnInt(column));
}

}  // namespace

// The text has a fixed width, such as 2031-04-09T07:05:00Z, so comparing two stamps as text also
// compares them in time. Its 20 characters and the terminator fit the buffer.
std::string PlayerStore::now() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // gmtime_r fills the caller's own struct, where gmtime would share a static one between
    // threads.
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// Advances the statement by one row and converts it, so a caller can use it for a single lookup or
// loop until it returns nullopt. The statement must select kColumns, with its parameters already
// bound.
std::optional<PlayerRecord> PlayerStore::readOne(Statement& s) {
    if (!s.step()) return std::nullopt;
    PlayerRecord r;
    r.id = s.columnInt(0);
    r.kind = kindFromName(s.columnText(1));
    r.accountId = s.columnText(2);
    r.nickname = s.columnText(3);
    r.suggestedName = s.columnText(4);
    r.gender = asInt(s, 5);
    r.nativeLanguage = asInt(s, 6);
    r.targetLanguage = asInt(s, 7);
    r.character = s.columnText(8);
    r.tp = s.columnInt(9);
    r.ruby = s.columnInt(10);
    r.lp = s.columnInt(11);
    r.visionEnergy = asInt(s, 12);
    r.duelWins = asInt(s, 13);
    r.duelLosses = asInt(s, 14);
    r.duelDraws = asInt(s, 15);
    // The joker columns carry other names than the fields: joker_ekrankarartma is jokerDim,
    // joker_buz is jokerFreeze and joker_sureuzat is jokerTime.
    r.jokerDim = asInt(s, 16);
    r.jokerFreeze = asInt(s, 17);
    r.jokerTime = asInt(s, 18);
    r.rating = asInt(s, 19);
    r.ratingAskedAt = asInt(s, 20);
    r.nicknameChanges = asInt(s, 21);
    return r;
}

std::optional<PlayerRecord> PlayerStore::find(std::int64_t playerId) {
    Statement s = db_.prepare(std::string("SELECT ") + kColumns + " FROM players WHERE id = ?1");
    s.bind(1, playerId);
    return readOne(s);
}

// Collects the records in a map first, because IN returns rows in no promised order, then walks
// playerIds to restore the caller's order. Ids without a row are skipped, and an empty list runs
// no statement.
std::vector<PlayerRecord> PlayerStore::findAll(const std::vector<std::int64_t>& playerIds) {
    // One statement text for every list, so that it is prepared once: a short last batch
    // repeats its last id.
    constexpr std::size_t kBatch = 32;
    // Built on the first call and shared afterwards; the list runs from ?1 to ?32, matching the 32
    // binds below.
    static const std::string sql = [] {
        std::string text = std::string("SELECT ") + kColumns + " FROM players WHERE id IN (";
        for (std::size_t i = 1; i <= kBatch; ++i) text += (i > 1 ? ", ?" : "?") + std::to_string(i);
        return text + ")";
    }();
    std::unordered_map<std::int64_t, PlayerRecord> found;
    for (std::size_t start = 0; start < playerIds.size(); start += kBatch) {
        Statement s = db_.prepare(sql);
        for (std::size_t i = 0; i < kBatch; ++i) {
            // With 40 ids, the second batch starts at 32, binds the ids at 32 to 39 and then fills
            // its other 24 places with the id at 39. Repeats inside IN add no rows. The
            // subtraction cannot wrap, since the loop is not entered for an empty list.
            const std::size_t at = std::min(start + i, playerIds.size() - 1);
            s.bind(static_cast<int>(i + 1), playerIds[at]);
        }
        while (auto record = readOne(s)) found.emplace(record->id, std::move(*record));
    }
    std::vector<PlayerRecord> out;
    out.reserve(found.size());
    for (std::int64_t id : playerIds) {
        // The record is copied, not moved, because an id listed twice in playerIds is returned
        // twice.
        if (auto it = found.find(id); it != found.end()) out.push_back(it->second);
    }
    return out;
}

std::optional<PlayerRecord> PlayerStore::findByAccount(AccountKind kind,
                                                       const std::string& accountId) {
    Statement s = db_.prepare(std::string("SELECT ") + kColumns +
                              " FROM players WHERE account_kind = ?1 AND account_id = ?2");
    s.bind(1, kindName(kind)).bind(2, accountId);
    return readOne(s);
}

PlayerRecord PlayerStore::create(AccountKind kind, const std::string& accountId,
                                 const std::string& suggestedName, const Start& start) {
    // nickname and nickname_key are left out and stay NULL, which is how the search and the
    // ranking recognise a player who has not chosen a name yet. ?8 appears twice, so creation and
    // first login get the same stamp.
    Statement s = db_.prepare(
        "INSERT INTO players (account_kind, account_id, suggested_name, character, "
        "vision_energy, tp, ruby, created_at, last_login_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)");
    s.bind(1, kindName(kind)).bind(2, accountId).bind(3, suggestedName).bind(4, start.character);
    // Negative starting values are stored as 0, here and for both balances below.
    s.bind(5, start.visionEnergy < 0 ? 0 : start.visionEnergy);
    s.bind(6, start.tp < 0 ? 0 : start.tp).bind(7, start.ruby < 0 ? 0 : start.ruby);
    s.bind(8, now());
    s.run();
    // Reading the row back fills in the columns that the insert left to the table's defaults.
    // lastInsertId has to be asked before any other insert on this database, or it would name a
    // different row.
    return *find(db_.lastInsertId());
}

// A player's own row is excluded so that a change keeping the same folded key, such as one of
// letter case alone, is not refused. Players without a nickname have a NULL key, which equals
// nothing and so never matches.
bool PlayerStore::nicknameTaken(const std::string& key, std::int64_t exceptPlayer) {
    Statement s = db_.prepare("SELECT 1 FROM players WHERE nickname_key = ?1 AND id != ?2");
    s.bind(1, key).bind(2, exceptPlayer);
    bool taken = s.step();
    return taken;
}

bool PlayerStore::setNickname(std::int64_t playerId, const std::string& nickname,
                              const std::string& key, int gender) {
    // Checked first so that a clash is reported as false before any write. False also comes back
    // when no player has this id, because the update then changes no row.
    if (nicknameTaken(key, playerId)) return false;
    Statement s = db_.prepare(
        "UPDATE players SET nickname = ?2, nickname_key = ?3, gender = ?4 WHERE id = ?1");
    s.bind(1, playerId).bind(2, nickname).bind(3, key).bind(4, gender);
    s.run();
    return db_.changes() == 1;
}

bool PlayerStore::changeNickname(std::int64_t playerId, const std::string& nickname,
                                 const std::string& key) {
    if (nicknameTaken(key, playerId)) return false;
    // The IS NOT NULL condition confines this to players who already have a nickname; for others
    // no row changes and the result is false. The counter rises in the same statement, so it
    // cannot drift from the name.
    Statement s = db_.prepare(
        "UPDATE players SET nickname = ?2, nickname_key = ?3, "
        "nickname_changes = nickname_changes + 1 WHERE id = ?1 AND nickname IS NOT NULL");
    s.bind(1, playerId).bind(2, nickname).bind(3, key);
    s.run();
    return db_.changes() == 1;
}

void PlayerStore::setCharacter(std::int64_t playerId, const std::string& character) {
    Statement s = db_.prepare("UPDATE players SET character = ?2 WHERE id = ?1");
    s.bind(1, playerId).bind(2, character).run();
}

void PlayerStore::setNativeLanguage(std::int64_t playerId, int language) {
    Statement s = db_.prepare("UPDATE players SET native_language = ?2 WHERE id = ?1");
    s.bind(1, playerId).bind(2, language).run();
}

void PlayerStore::setTargetLanguage(std::int64_t playerId, int language) {
    Statement s = db_.prepare("UPDATE players SET target_language = ?2 WHERE id = ?1");
    s.bind(1, playerId).bind(2, language).run();
}

void PlayerStore::setSuggestedName(std::int64_t playerId, const std::string& name) {
    Statement s = db_.prepare("UPDATE players SET suggested_name = ?2 WHERE id = ?1");
    s.bind(1, playerId).bind(2, name).run();
}

void PlayerStore::setFcmToken(std::int64_t playerId, const std::string& token) {
    Statement s = db_.prepare("UPDATE players SET fcm_token = ?2 WHERE id = ?1");
    s.bind(1, playerId).bind(2, token).run();
}

void PlayerStore::setRegion(std::int64_t playerId, const std::string& countryCode,
                            const std::string& region) {
    Statement s = db_.prepare("UPDATE players SET country_code = ?2, region = ?3 WHERE id = ?1");
    s.bind(1, playerId).bind(2, countryCode).bind(3, region).run();
}

void PlayerStore::touchLogin(std::int64_t playerId) {
    Statement s = db_.prepare("UPDATE players SET last_login_at = ?2 WHERE id = ?1");
    s.bind(1, playerId).bind(2, now()).run();
}

// The floor is applied in the database: a balance of 30 with a delta of -50 ends at 0, not -20.
// The two-argument MAX is built into SQLite, and PostgresDatabase creates a function for it. An
// unknown player gives 0.
std::int64_t PlayerStore::addTp(std::int64_t playerId, std::int64_t delta) {
    Statement s = db_.prepare("UPDATE players SET tp = MAX(0, tp + ?2) WHERE id = ?1");
    s.bind(1, playerId).bind(2, delta).run();
    auto p = find(playerId);
    return p ? p->tp : 0;
}

bool PlayerStore::spendTp(std::int64_t playerId, std::int64_t price) {
    // Condition and subtraction are one statement: with 100 points, a price of 60 succeeds and
    // leaves 40, and a second one matches no row and returns false.
    Statement s = db_.prepare("UPDATE players SET tp = tp - ?2 WHERE id = ?1 AND tp >= ?2");
    // A negative price would raise the balance, so it counts as 0. A price of 0 succeeds for any
    // existing player whose balance is not negative.
    s.bind(1, playerId).bind(2, price < 0 ? 0 : price).run();
    return db_.changes() == 1;
}

void PlayerStore::addRuby(std::int64_t playerId, std::int64_t amount) {
    Statement s = db_.prepare("UPDATE players SET ruby = ruby + ?2 WHERE id = ?1");
    s.bind(1, playerId).bind(2, amount < 0 ? 0 : amount).run();
}

// Works like spendTp on the ruby column: the balance test is in the WHERE clause, so a refused
// purchase changes no row.
bool PlayerStore::spendRuby(std::int64_t playerId, std::int64_t price) {
    Statement s = db_.prepare("UPDATE players SET ruby = ruby - ?2 WHERE id = ?1 AND ruby >= ?2");
    s.bind(1, playerId).bind(2, price < 0 ? 0 : price).run();
    return db_.changes() == 1;
}

void PlayerStore::addJokers(std::int64_t playerId, Joker joker, int count) {
    // One literal statement per column: a column name is never put together from values.
    const char* sql = "UPDATE players SET joker_sureuzat = joker_sureuzat + ?2 WHERE id = ?1";
    // The text set above serves Joker::Time, so a further Joker value would be credited there
    // unless it gets its own branch.
    if (joker == Joker::Dim) {
        sql = "UPDATE players SET joker_ekrankarartma = joker_ekrankarartma + ?2 WHERE id = ?1";
    } else if (joker == Joker::Freeze) {
        sql = "UPDATE players SET joker_buz = joker_buz + ?2 WHERE id = ?1";
    }
    Statement s = db_.prepare(sql);
    s.bind(1, playerId).bind(2, count < 0 ? 0 : count).run();
}

// Has the same floor as addTp: an energy of 2 with a delta of -5 becomes 0, and the stored result
// is read back for the caller. An unknown player gives 0.
int PlayerStore::addVisionEnergy(std::int64_t playerId, int delta) {
    Statement s =
        db_.prepare("UPDATE players SET vision_energy = MAX(0, vision_energy + ?2) WHERE id = ?1");
    s.bind(1, playerId).bind(2, delta).run();
    auto p = find(playerId);
    return p ? p->visionEnergy : 0;
}

bool PlayerStore::useJoker(std::int64_t playerId, JokerKind kind) {
    // One literal statement per column: a column name never comes from a variable.
    const char* sql = nullptr;
    // Each case repeats its column in the WHERE clause, so a count of 0 matches no row and cannot
    // go negative. A new JokerKind needs a case here, since sql would otherwise stay null.
    switch (kind) {
        case JokerKind::Dim:
            sql =
                "UPDATE players SET joker_ekrankarartma = joker_ekrankarartma - 1 "
                "WHERE id = ?1 AND joker_ekrankarartma > 0";
            break;
        case JokerKind::Freeze:
            sql = "UPDATE players SET joker_buz = joker_buz - 1 WHERE id = ?1 AND joker_buz > 0";
            break;
        case JokerKind::Time:
            sql =
                "UPDATE players SET joker_sureuzat = joker_sureuzat - 1 "
                "WHERE id = ?1 AND joker_sureuzat > 0";
            break;
    }
    db_.prepare(sql).bind(1, playerId).run();
    return db_.changes() == 1;
}

// Reports what really changed by comparing the balances before and after the update, because the
// floor can swallow part of a loss. With 10 duel points and an lpDelta of -25, the balance becomes
// 0 and the award says -10. An unknown player gives an award of zeros and no write.
PlayerStore::DuelAward PlayerStore::recordDuelOutcome(std::int64_t playerId, DuelOutcome outcome,
                                                      std::int64_t lpDelta, std::int64_t tpDelta) {
    auto before = find(playerId);
    if (!before) return {};
    Statement s = db_.prepare(
        "UPDATE players SET lp = MAX(0, lp + ?2), tp = MAX(0, tp + ?3), "
        "duel_wins = duel_wins + ?4, duel_losses = duel_losses + ?5, "
        "duel_draws = duel_draws + ?6 WHERE id = ?1");
    s.bind(1, playerId).bind(2, lpDelta).bind(3, tpDelta);
    // An outcome equals one of the three values, so one counter gets 1 and the other two get 0.
    s.bind(4, outcome == DuelOutcome::Win ? 1 : 0)
        .bind(5, outcome == DuelOutcome::Loss ? 1 : 0)
        .bind(6, outcome == DuelOutcome::Draw ? 1 : 0)
        .run();
    auto after = find(playerId);
    return {after->lp - before->lp, after->tp - before->tp};
}

void PlayerStore::setRating(std::int64_t playerId, int rating, int completionsAtAnswer) {
    Statement s = db_.prepare("UPDATE players SET rating = ?2, rating_asked_at = ?3 WHERE id = ?1");
    s.bind(1, playerId).bind(2, rating).bind(3, completionsAtAnswer).run();
}

void PlayerStore::setRatingAskedAt(std::int64_t playerId, int completions) {
    // Moves the completion count on without touching the last answer, which setRating would
    // overwrite.
    Statement s = db_.prepare("UPDATE players SET rating_asked_at = ?2 WHERE id = ?1");
    s.bind(1, playerId).bind(2, completions).run();
}

void PlayerStore::addPlayerEvent(std::int64_t playerId, const std::string& eventText) {
    Statement s =
        db_.prepare("INSERT INTO player_events (player_id, at, event) VALUES (?1, ?2, ?3)");
    s.bind(1, playerId).bind(2, now()).bind(3, eventText).run();
}

std::vector<std::string> PlayerStore::playerEvents(std::int64_t playerId) {
    Statement s = db_.prepare("SELECT event FROM player_events WHERE player_id = ?1 ORDER BY id");
    s.bind(1, playerId);
    std::vector<std::string> events;
    while (s.step()) events.push_back(s.columnText(0));
    return events;
}

std::string PlayerStore::countryCode(std::int64_t playerId) {
    Statement s = db_.prepare("SELECT country_code FROM players WHERE id = ?1");
    s.bind(1, playerId);
    // An unknown player has no row to step to and gives an empty text.
    std::string code = s.step() ? s.columnText(0) : "";
    return code;
}

// Bot accounts (the duel's own players) are nobody to befriend or to rank.
std::vector<PlayerRecord> PlayerStore::searchByNickname(const std::string& foldedText,
                                                        std::int64_t exceptPlayer, int limit) {
    // instr() compares the text as it stands, where LIKE would read % and _ as patterns.
    Statement s = db_.prepare(std::string("SELECT ") + kColumns +
                              " FROM players WHERE nickname_key IS NOT NULL AND id <> ?2 "
                              "AND account_kind <> 'bot' AND instr(nickname_key, ?1) > 0 "
                              "ORDER BY nickname_key <> ?1, length(nickname_key), nickname_key "
                              "LIMIT ?3");
    // The first sort term is false for an exact match, and false sorts before true. A search for
    // "ada" therefore lists "ada", then "adam", then "canada": shorter keys first, equal lengths
    // alphabetically.
    s.bind(1, foldedText).bind(2, exceptPlayer).bind(3, limit);
    std::vector<PlayerRecord> out;
    while (auto record = readOne(s)) out.push_back(std::move(*record));
    return out;
}

// The id as last sort term makes the order total, so players level on points and wins keep their
// places from one call to the next.
std::vector<PlayerRecord> PlayerStore::topByDuelPoints(int limit) {
    Statement s = db_.prepare(std::string("SELECT ") + kColumns +
                              " FROM players WHERE nickname IS NOT NULL AND account_kind <> 'bot' "
                              "ORDER BY lp DESC, duel_wins DESC, id LIMIT ?1");
    s.bind(1, limit);
    std::vector<PlayerRecord> out;
    while (auto record = readOne(s)) out.push_back(std::move(*record));
    return out;
}

}  // namespace wordsky::server
