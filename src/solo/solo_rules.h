#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wordsky {

class WordDatabase;

/// Points of a correct answer given `secondsSinceLastAnswer` (the pause between rounds
/// included): below 2.2 s 8, below 3 s 5, below 5 s 3, else 1.
int pointsForAnswer(float secondsSinceLastAnswer);

/// A playing time as "minutes:seconds" without zero padding: 65 gives "1:5", 600 "10:0".
std::string timeConvert(int second);

/// Why the episode `episodeId` cannot be played, or nullopt when it can: it must be an
/// episode of the database with a word list of its own ("Words/words2"), not empty, naming
/// only words of the database. (The database's lookups fall back to the first record for an
/// unknown id, which would start some other episode instead.)
std::optional<std::string> whyEpisodeUnplayable(const WordDatabase& words, std::int32_t episodeId);

/// The words a round draws its two other pictures from: the episode's own list when it
/// holds at least three different words; otherwise (a list of one or two words) every word
/// of the database, so that the three pictures of a round still differ. Empty when even the
/// database has fewer than three words.
std::vector<std::int32_t> distractorPool(const WordDatabase& words,
                                         const std::vector<std::int32_t>& episodeWords);

}  // namespace wordsky
