#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "server/guarded_timer.h"

namespace wordsky::server {

class ClusterLink;
class DuelHall;

/// The duel queue: first come, first served among the seekers who learn the same language, so
/// that both see the same words in the language they learn. A seeker left alone for the bot
/// delay is matched with the bot. One GuardedTimer, armed for the longest waiter.
class MatchQueue {
  public:
    using Clock = std::chrono::steady_clock;

    explicit MatchQueue(DuelHall& hall);

    /// "multiplayerSirayaEkle": pairs `player` with the first seeker of `language` (who becomes
    /// player 1), or queues it. A player already queued keeps its place.
    void join(std::int64_t player, int language);
    /// "multiplayerSiradanSil" and any other way out; nothing when `player` is not queued.
    void leave(std::int64_t player);
    /// Out of this node's queue only: the shared queue no longer holds `player` (another node
    /// or this one took it from there).
    void forget(std::int64_t player);
    bool contains(std::int64_t player) const;
    std::size_t size() const { return seekers_.size(); }

  private:
    struct Seeker {
        std::int64_t player = 0;
        int language = 0;
        Clock::time_point since;
    };

    /// join() when the queue is shared with other nodes.
    void joinShared(ClusterLink& cluster, std::int64_t player, int language);
    /// Queues `player` last on this node.
    void addSeeker(std::int64_t player, int language);
    void remember();
    void rearm(bool afterFailure = false);
    void onTimer();

    DuelHall& hall_;
    std::vector<Seeker> seekers_;  ///< in the order they came
    GuardedTimer timer_;
};

}  // namespace wordsky::server
