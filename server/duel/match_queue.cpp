#include "server/duel/match_queue.h"

#include <algorithm>

#include "server/cluster/cluster_link.h"
#include "server/duel/duel_hall.h"
#include "server/event_fields.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

MatchQueue::MatchQueue(DuelHall& hall) : hall_(hall), timer_(hall.server(), "match_queue") {}

bool MatchQueue::contains(std::int64_t player) const {
    return std::any_of(seekers_.begin(), seekers_.end(),
                       [player](const Seeker& s) { return s.player == player; });
}

void MatchQueue::join(std::int64_t player, int language) {
    if (contains(player)) return;
    if (ClusterLink* cluster = hall_.server().cluster())
        return joinShared(*cluster, player, language);
    auto partner = std::find_if(seekers_.begin(), seekers_.end(),
                                [language](const Seeker& s) { return s.language == language; });
    if (partner != seekers_.end()) {
        // startDuel takes the partner out of the queue.
        hall_.startDuel(partner->player, player);
        return;
    }
    addSeeker(player, language);
}

void MatchQueue::joinShared(ClusterLink& cluster, std::int64_t player, int language) {
    // The shared order decides; this node keeps its own seekers for the bot's timer.
    if (auto partner = cluster.pairOrQueue(player, language)) {
        // A duel that fails to start gives the partner its place back.
        hall_.server().onRollback(
            [&cluster, partner = *partner, language] { cluster.requeueFirst(partner, language); });
        if (!hall_.server().sessionOfPlayer(*partner)) cluster.pull(*partner);
        forget(*partner);  // popped from the shared queue already
        hall_.startDuel(*partner, player);
        return;
    }
    hall_.server().onRollback([&cluster, player, language] {
        try {
            cluster.claimSeeker(player, language);
        } catch (const std::exception& e) {
            logLine(spdlog::level::err, "queue_undo_failed",
                    {{"player", std::to_string(player)}, {"error", e.what()}});
        }
    });
    addSeeker(player, language);
}

void MatchQueue::addSeeker(std::int64_t player, int language) {
    remember();
    seekers_.push_back({player, language, Clock::now()});
    logLine(spdlog::level::info, "queue_join",
            {{"player", std::to_string(player)}, {"language", std::to_string(language)}});
    rearm();
}

void MatchQueue::leave(std::int64_t player) {
    auto it = std::find_if(seekers_.begin(), seekers_.end(),
                           [player](const Seeker& s) { return s.player == player; });
    if (it == seekers_.end()) return;
    if (ClusterLink* cluster = hall_.server().cluster()) cluster->claimSeeker(player, it->language);
    forget(player);
}

void MatchQueue::forget(std::int64_t player) {
    auto it = std::find_if(seekers_.begin(), seekers_.end(),
                           [player](const Seeker& s) { return s.player == player; });
    if (it == seekers_.end()) return;
    remember();
    seekers_.erase(it);
    rearm();
}

void MatchQueue::remember() {
    hall_.server().onRollback([this, kept = seekers_] {
        seekers_ = kept;
        rearm(true);
    });
}

void MatchQueue::rearm(bool afterFailure) {
    if (seekers_.empty()) return timer_.cancel();
    // The first seeker has waited longest.
    const auto due = seekers_.front().since + hall_.timing().botDelay;
    Clock::duration wait = std::max(due - Clock::now(), Clock::duration::zero());
    if (afterFailure) wait = std::max(wait, hall_.timing().tick);
    timer_.start(wait, [this] { onTimer(); });
}

void MatchQueue::onTimer() {
    const auto now = Clock::now();
    std::vector<Seeker> due;
    for (const Seeker& s : seekers_) {
        if (s.since + hall_.timing().botDelay <= now) due.push_back(s);
    }
    ClusterLink* cluster = hall_.server().cluster();
    for (const auto& [player, language, since] : due) {
        // Taken by another node meanwhile: its duel starts there.
        if (cluster && !cluster->claimSeeker(player, language)) {
            forget(player);
            continue;
        }
        // Claimed from the shared queue above: what is left is this node's own list.
        if (cluster) forget(player);
        try {
            hall_.startBotDuel(player);
        } catch (const FieldError& e) {
            // Refused before it changed anything; the seeker must not hold up the others.
            forget(player);
            logLine(spdlog::level::warn, "queue_dropped",
                    {{"player", std::to_string(player)}, {"reason", e.message}});
        }
    }
    rearm();
}

}  // namespace wordsky::server
