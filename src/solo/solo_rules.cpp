/*
 * Rules of the single-player rounds as free functions: scoring, time text, the test that an
 * episode can be played and the pool for wrong pictures. They keep no state and only read the word
 * database, so calls may come in any order.
 */
#include "solo/solo_rules.h"

#include <algorithm>
#include <set>

#include "content/words_database.h"

namespace wordsky {

int pointsForAnswer(float secondsSinceLastAnswer) {
    // The bounds are exclusive and tested from the shortest up: exactly 2.2 s gives 5 points,
    // exactly 5 s gives 1.
    if (secondsSinceLastAnswer < 2.2f) return 8;
    if (secondsSinceLastAnswer < 3.0f) return 5;
    if (secondsSinceLastAnswer < 5.0f) return 3;
    return 1;
}

std::string timeConvert(int second) {
    return std::to_string(second / 60) + ":" + std::to_string(second % 60);
}

std::optional<std::string> whyEpisodeUnplayable(const WordDatabase& words, std::int32_t episodeId) {
    const auto& episodes = words.episodes();
    if (std::none_of(episodes.begin(), episodes.end(),
                     [&](const auto& e) { return e.id == episodeId; })) {
        return "episode " + std::to_string(episodeId) + " is not in the word database";
    }
    const auto& lists = words.episodeWords();
    auto list =
        std::find_if(lists.begin(), lists.end(), [&](const auto& l) { return l.id == episodeId; });
    if (list == lists.end()) return "episode " + std::to_string(episodeId) + " has no word list";
    if (list->words.empty())
        return "the word list of episode " + std::to_string(episodeId) + " is empty";
    const auto& all = words.words();
    for (std::int32_t id : list->words) {
        if (std::none_of(all.begin(), all.end(), [&](const auto& w) { return w.id == id; }))
            return "the word list of episode " + std::to_string(episodeId) +
                   " names the unknown word " + std::to_string(id);
    }
    return std::nullopt;
}

std::vector<std::int32_t> distractorPool(const WordDatabase& words,
                                         const std::vector<std::int32_t>& episodeWords) {
    // Duplicates count once here, yet the list is returned as it stands: {4, 4, 7, 9} passes with
    // three different words and still holds 4 twice.
    const std::set<std::int32_t> distinct(episodeWords.begin(), episodeWords.end());
    if (distinct.size() >= 3) return episodeWords;
    std::vector<std::int32_t> all;
    for (const auto& w : words.words()) all.push_back(w.id);
    // Counted through a set again, so that a repeated id in the database cannot pass for a third
    // word.
    const std::set<std::int32_t> everyWord(all.begin(), all.end());
    if (everyWord.size() < 3) return {};
    return all;
}

}  // namespace wordsky
