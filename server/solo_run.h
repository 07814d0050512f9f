#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace wordsky::server {

/// The single-player answers one connection has sent since its last won episode, so that a
/// claimed win is taken only when those answers can have won it. The client draws its rounds
/// itself and reports each answer ("kelime_id", right or wrong) and at the end the episode and
/// its stars (the hearts left): the answers are all the server can hold the claim against.
///
/// A win is possible when, after the last answer to a word outside the episode, every word of
/// the episode's list has its last two answers right (a word is learned by two right answers
/// in a row and then never asked again). The stars are the hearts left: three, less one per
/// wrong answer, and one once they have run out (a rewarded video gives one heart back, which
/// the server cannot see). The wrong answers counted are those since the earliest of these
/// last-two-right answers, the fewest the play can have had, so that a real play is never
/// refused for answers of an earlier, abandoned one.
class SoloRun {
  public:
    /// The answers kept: far more than a play of the longest episode sends, so that memory per
    /// connection stays bounded whatever a client sends.
    static constexpr std::size_t kCapacity = 2048;

    void record(int wordId, bool correct);
    void dropLast();
    bool empty() const { return answers_.empty(); }
    std::size_t size() const { return answers_.size(); }

    /// Why the answers cannot have won an episode of `words` with `star` hearts left, or
    /// nullopt when they can.
    std::optional<std::string> refusal(const std::vector<int>& words, int star) const;

  private:
    struct Answer {
        int wordId;
        bool correct;
    };
    std::deque<Answer> answers_;
};

}  // namespace wordsky::server
