/*
 * Stores a player's progress as rows keyed by player id, with the SQL doing the counting, so no
 * totals are held in memory. Writers rely on the tables' primary keys: wins and answers are
 * upserts that add to an existing row, while unlocks and tutorials are inserts that leave an
 * existing row alone. Readers query the same tables again on each call, so they see earlier writes
 * made on the same connection. No method opens a transaction; a caller that needs several changes
 * to stand or fall together must already hold one.
 */
#include "server/store/progress_store.h"

#include "server/store/player_store.h"

namespace wordsky::server {

int ProgressStore::recordEpisodeWin(std::int64_t playerId, int episodeId, int star) {
    // The first win inserts a row with one completion; a repeat updates it in place. With
    // best_star 3 and completions 4 stored, a win with 2 stars leaves 3 and 5. The table name in
    // front of each old value is needed because PostgreSQL rejects a bare column here as ambiguous
    // with excluded.
    Statement s = db_.prepare(
        "INSERT INTO episode_progress (player_id, episode_id, best_star, completions, "
        "last_completed_at) VALUES (?1, ?2, ?3, 1, ?4) "
        "ON CONFLICT (player_id, episode_id) DO UPDATE SET "
        "best_star = MAX(episode_progress.best_star, excluded.best_star), "
        "completions = episode_progress.completions + 1, "
        "last_completed_at = excluded.last_completed_at");
    s.bind(1, playerId).bind(2, episodeId).bind(3, star).bind(4, PlayerStore::now()).run();
    // Read back because the upsert may have kept an older, higher star than the one passed in.
    Statement q = db_.prepare(
        "SELECT best_star FROM episode_progress WHERE player_id = ?1 AND episode_id = ?2");
    q.bind(1, playerId).bind(2, episodeId);
    int best = q.step() ? static_cast<int>(q.columnInt(0)) : star;
    return best;
}

std::vector<EpisodeResult> ProgressStore::episodes(std::int64_t playerId) {
    Statement s = db_.prepare(
        "SELECT episode_id, best_star, completions, last_completed_at FROM episode_progress "
        "WHERE player_id = ?1 ORDER BY episode_id");
    s.bind(1, playerId);
    std::vector<EpisodeResult> out;
    while (s.step()) {
        // Filled by position, so the SELECT list must keep the field order of EpisodeResult.
        out.push_back({static_cast<int>(s.columnInt(0)), static_cast<int>(s.columnInt(1)),
                       static_cast<int>(s.columnInt(2)), s.columnText(3)});
    }
    return out;
}

int ProgressStore::totalCompletions(std::int64_t playerId) {
    // SUM over no rows is NULL; COALESCE makes a player without wins count as 0.
    Statement s = db_.prepare(
        "SELECT COALESCE(SUM(completions), 0) FROM episode_progress WHERE player_id = ?1");
    s.bind(1, playerId);
    int total = s.step() ? static_cast<int>(s.columnInt(0)) : 0;
    return total;
}

void ProgressStore::unlockCategory(std::int64_t playerId, int categoryId) {
    // A repeated unlock meets the primary key and does nothing instead of throwing. The clause
    // covers duplicates only: a player id missing from players still breaks the foreign key.
    Statement s = db_.prepare(
        "INSERT INTO unlocked_categories (player_id, category_id) VALUES (?1, ?2) ON CONFLICT DO "
        "NOTHING");
    s.bind(1, playerId).bind(2, categoryId).run();
}

void ProgressStore::unlockEpisode(std::int64_t playerId, int episodeId) {
    Statement s = db_.prepare(
        "INSERT INTO unlocked_episodes (player_id, episode_id) VALUES (?1, ?2) ON CONFLICT DO "
        "NOTHING");
    s.bind(1, playerId).bind(2, episodeId).run();
}

// Shared by the two unlock lists. The SQL must take the player as ?1 and give an integer id in its
// first column.
std::vector<int> ProgressStore::ids(const std::string& sql, std::int64_t playerId) {
    Statement s = db_.prepare(sql);
    s.bind(1, playerId);
    std::vector<int> out;
    while (s.step()) out.push_back(static_cast<int>(s.columnInt(0)));
    return out;
}

std::vector<int> ProgressStore::unlockedCategories(std::int64_t playerId) {
    return ids(
        "SELECT category_id FROM unlocked_categories WHERE player_id = ?1 "
        "ORDER BY category_id",
        playerId);
}

std::vector<int> ProgressStore::unlockedEpisodes(std::int64_t playerId) {
    return ids("SELECT episode_id FROM unlocked_episodes WHERE player_id = ?1 ORDER BY episode_id",
               playerId);
}

void ProgressStore::countAnswer(std::int64_t playerId, PlayMode mode, int wordId, int languageId,
                                bool correct) {
    // Adds to the counts of one player, mode, word and language. A row at 4 correct and 1 wrong
    // becomes 4 and 2 after a wrong answer.
    Statement s = db_.prepare(
        "INSERT INTO portfolio (player_id, mode, word_id, language_id, correct, wrong) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
        "ON CONFLICT (player_id, mode, word_id, language_id) DO UPDATE SET "
        "correct = portfolio.correct + excluded.correct, "
        "wrong = portfolio.wrong + excluded.wrong");
    s.bind(1, playerId).bind(2, static_cast<int>(mode)).bind(3, wordId).bind(4, languageId);
    // Exactly one of the two is 1, so correct plus wrong grows by one per call.
    s.bind(5, correct ? 1 : 0).bind(6, correct ? 0 : 1).run();
}

std::vector<PortfolioEntry> ProgressStore::portfolio(std::int64_t playerId, PlayMode mode) {
    Statement s = db_.prepare(
        "SELECT word_id, language_id, correct, wrong FROM portfolio "
        "WHERE player_id = ?1 AND mode = ?2 ORDER BY word_id, language_id");
    s.bind(1, playerId).bind(2, static_cast<int>(mode));
    std::vector<PortfolioEntry> out;
    while (s.step()) {
        out.push_back({static_cast<int>(s.columnInt(0)), static_cast<int>(s.columnInt(1)),
                       static_cast<int>(s.columnInt(2)), static_cast<int>(s.columnInt(3))});
    }
    return out;
}

AnswerTotals ProgressStore::answerTotals(std::int64_t playerId) {
    // A word has a separate row for each mode and language, hence DISTINCT: word 7 answered in
    // both modes and word 9 in one give three rows but two words.
    Statement s = db_.prepare(
        "SELECT COALESCE(SUM(correct), 0), COALESCE(SUM(wrong), 0), COUNT(DISTINCT word_id) "
        "FROM portfolio WHERE player_id = ?1");
    s.bind(1, playerId);
    AnswerTotals totals;
    if (s.step()) {
        totals.correct = s.columnInt(0);
        totals.wrong = s.columnInt(1);
        totals.distinctWords = s.columnInt(2);
    }
    return totals;
}

bool ProgressStore::wordAnsweredRight(std::int64_t playerId, int wordId) {
    // Wrong answers alone also leave a row, so its existence is not enough; correct must be above
    // 0.
    Statement s = db_.prepare(
        "SELECT 1 FROM portfolio WHERE player_id = ?1 AND word_id = ?2 AND correct > 0 LIMIT 1");
    s.bind(1, playerId).bind(2, wordId);
    bool found = s.step();
    return found;
}

void ProgressStore::completeTutorial(std::int64_t playerId, int tutorialId) {
    // Completing a tutorial again keeps the first completed_at.
    Statement s = db_.prepare(
        "INSERT INTO tutorials (player_id, tutorial_id, completed_at) "
        "VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
    s.bind(1, playerId).bind(2, tutorialId).bind(3, PlayerStore::now()).run();
}

bool ProgressStore::tutorialCompleted(std::int64_t playerId, int tutorialId) {
    Statement s = db_.prepare("SELECT 1 FROM tutorials WHERE player_id = ?1 AND tutorial_id = ?2");
    s.bind(1, playerId).bind(2, tutorialId);
    bool done = s.step();
    return done;
}

}  // namespace wordsky::server
