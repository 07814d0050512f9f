/*
 * Keeps a bounded run of answers, newest last, and checks a claimed episode result against it:
 * refusal() returns the reason to reject the claim, or nullopt.
 */
#include "server/solo_run.h"

#include <algorithm>
#include <set>

namespace wordsky::server {

void SoloRun::record(int wordId, bool correct) {
    if (answers_.size() == kCapacity) answers_.pop_front();
    answers_.push_back({wordId, correct});
}

// Reverses a record() made below capacity; at capacity the oldest answer is already gone and stays
// lost.
void SoloRun::dropLast() {
    if (!answers_.empty()) answers_.pop_back();
}

std::optional<std::string> SoloRun::refusal(const std::vector<int>& words, int star) const {
    const std::set<int> episode(words.begin(), words.end());
    // The play of this episode can only be the answers after the last one to another word.
    std::size_t begin = answers_.size();
    while (begin > 0 && episode.contains(answers_[begin - 1].wordId)) --begin;

    std::size_t playBegin = answers_.size();
    for (int word : episode) {
        int found = 0;
        // Newest first, stopping at two: a word passes only if its last two answers are both
        // right.
        for (std::size_t i = answers_.size(); i > begin && found < 2; --i) {
            const Answer& a = answers_[i - 1];
            if (a.wordId != word) continue;
            if (!a.correct) return "word " + std::to_string(word) + " was not learned";
            ++found;
            playBegin = std::min(playBegin, i - 1);
        }
        if (found < 2) return "word " + std::to_string(word) + " was not learned";
    }
    // Wrong answers before the earliest counted right one cost nothing. For A right, B wrong, A
    // right, B right, B right, one is wrong, so at most 2 stars pass.
    const auto wrong = std::count_if(answers_.begin() + static_cast<std::ptrdiff_t>(playBegin),
                                     answers_.end(), [](const Answer& a) { return !a.correct; });
    const int mostStars = wrong >= 2 ? 1 : 3 - static_cast<int>(wrong);
    if (star > mostStars) {
        return std::to_string(star) + " stars after " + std::to_string(wrong) + " wrong answers";
    }
    return std::nullopt;
}

}  // namespace wordsky::server
