#include "server/duel/word_draw.h"

#include <algorithm>
#include <set>

namespace wordsky::server {

namespace {

int pick(std::mt19937_64& random, const std::vector<int>& from) {
    std::uniform_int_distribution<std::size_t> index(0, from.size() - 1);
    return from[index(random)];
}

}  // namespace

DuelWordPool::DuelWordPool(const WordCatalog& words) {
    for (const WordCatalog::EpisodeWords& list : words.episodeWords()) {
        std::set<int> distinct;
        for (int id : list.words) {
            if (words.word(id)) distinct.insert(id);
        }
        if (distinct.size() >= 3) pools_.emplace_back(distinct.begin(), distinct.end());
    }
}

DuelWords DuelWordPool::draw(std::mt19937_64& random, const std::vector<int>& usedRight) const {
    auto freshOf = [&](const std::vector<int>& pool) {
        std::vector<int> fresh;
        for (int id : pool) {
            if (std::find(usedRight.begin(), usedRight.end(), id) == usedRight.end())
                fresh.push_back(id);
        }
        return fresh;
    };
    auto anyPool = [&]() -> const std::vector<int>& {
        return pools_[std::uniform_int_distribution<std::size_t>(0, pools_.size() - 1)(random)];
    };
    // A few random episodes first: in a real word list one of them nearly always has a word
    // that has not been asked yet, and this keeps a round's draw short.
    const std::vector<int>* pool = nullptr;
    std::vector<int> fresh;
    for (int attempt = 0; attempt < 8 && fresh.empty(); ++attempt) {
        pool = &anyPool();
        fresh = freshOf(*pool);
    }
    if (fresh.empty()) {
        std::vector<std::size_t> withFresh;
        for (std::size_t i = 0; i < pools_.size(); ++i) {
            if (!freshOf(pools_[i]).empty()) withFresh.push_back(i);
        }
        if (withFresh.empty()) {
            fresh = *pool;  // every word has been asked: the duel repeats words
        } else {
            pool = &pools_[withFresh[std::uniform_int_distribution<std::size_t>(
                0, withFresh.size() - 1)(random)]];
            fresh = freshOf(*pool);
        }
    }
    DuelWords round;
    round.right = pick(random, fresh);
    std::vector<int> others;
    for (int id : *pool) {
        if (id != round.right) others.push_back(id);
    }
    std::shuffle(others.begin(), others.end(), random);
    round.wrong1 = others[0];
    round.wrong2 = others[1];
    return round;
}

}  // namespace wordsky::server
