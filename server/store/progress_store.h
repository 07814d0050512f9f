#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/store/database.h"

namespace wordsky::server {

/// One completed single-player episode of a player.
struct EpisodeResult {
    int episodeId = 0;    ///< 0-based episode id
    int bestStar = 0;     ///< best stars ever earned, 1 to 3
    int completions = 0;  ///< how many times it was won
    std::string lastCompletedAt;
};

/// Answers to one word in one language and one mode.
struct PortfolioEntry {
    int wordId = 0;
    int languageId = 0;
    int correct = 0;
    int wrong = 0;
};

/// Where a word was answered: the portfolio keeps single-player and duel counts apart.
enum class PlayMode { Single = 0, Duel = 1 };

/// Sums over every answer of a player, both modes and every language.
struct AnswerTotals {
    std::int64_t correct = 0;
    std::int64_t wrong = 0;
    std::int64_t distinctWords = 0;  ///< words answered at least once, in any language
};

/// A player's learning progress: episodes won, content unlocked by gifts, the word portfolio
/// and completed tutorials. A change belongs to the transaction of the unit of work that makes
/// it (GameServer::runGuarded).
class ProgressStore {
  public:
    explicit ProgressStore(Database& db) : db_(db) {}

    /// Records a won episode; the best star count is kept. Returns the stored best.
    int recordEpisodeWin(std::int64_t playerId, int episodeId, int star);
    std::vector<EpisodeResult> episodes(std::int64_t playerId);
    /// Wins over every episode, repeats included.
    int totalCompletions(std::int64_t playerId);

    /// Unlocks granted outside the progress rules (gifts, promotion codes); 0-based ids.
    void unlockCategory(std::int64_t playerId, int categoryId);
    void unlockEpisode(std::int64_t playerId, int episodeId);
    std::vector<int> unlockedCategories(std::int64_t playerId);
    std::vector<int> unlockedEpisodes(std::int64_t playerId);

    /// Counts one answer to `wordId` in `languageId`.
    void countAnswer(std::int64_t playerId, PlayMode mode, int wordId, int languageId,
                     bool correct);
    std::vector<PortfolioEntry> portfolio(std::int64_t playerId, PlayMode mode);
    AnswerTotals answerTotals(std::int64_t playerId);
    /// True when `wordId` has had a right answer, in any language and mode.
    bool wordAnsweredRight(std::int64_t playerId, int wordId);

    void completeTutorial(std::int64_t playerId, int tutorialId);
    bool tutorialCompleted(std::int64_t playerId, int tutorialId);

  private:
    std::vector<int> ids(const std::string& sql, std::int64_t playerId);
    Database& db_;
};

}  // namespace wordsky::server
