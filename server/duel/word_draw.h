#pragma once

#include <random>
#include <vector>

#include "server/word_catalog.h"

namespace wordsky::server {

/// The three words of one duel round: the right one and two wrong ones of the same episode.
struct DuelWords {
    int right = -1;
    int wrong1 = -1;
    int wrong2 = -1;

    /// True when `wordId` is one of the three.
    bool shows(int wordId) const { return wordId == right || wordId == wrong1 || wordId == wrong2; }
};

/// The episode word lists that can make a duel round: at least three distinct words that the
/// database holds. Built once; read-only afterwards.
class DuelWordPool {
  public:
    explicit DuelWordPool(const WordCatalog& words);

    /// False when no episode can make a round (no duel can start).
    bool empty() const { return pools_.empty(); }

    /// Draws a round: an episode at random, a right word that is not in `usedRight` while any
    /// episode still has one (only a duel that has asked every word repeats one), and two other
    /// words of the same episode. Must not be called when empty().
    DuelWords draw(std::mt19937_64& random, const std::vector<int>& usedRight) const;

  private:
    std::vector<std::vector<int>> pools_;
};

}  // namespace wordsky::server
