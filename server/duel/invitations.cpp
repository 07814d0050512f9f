/*
 * Keeps the unanswered invitations in one map by id, with a single timer set to the earliest
 * deadline among them. A change follows a fixed order: remember() saves the map for a rollback,
 * the entries change, and rearm() sets the timer anew. Acceptances by players and by bots meet in
 * begin(), and every removal by an answer, a cancellation or a timeout goes through end().
 */
#include "server/duel/invitations.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "server/cluster/cluster_link.h"
#include "server/duel/duel_hall.h"
#include "server/event_fields.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

Invitations::Invitations(DuelHall& hall) : hall_(hall), timer_(hall.server(), "invitations") {}

void Invitations::send(std::int64_t from, std::int64_t to, bool friendsOnly) {
    if (from == to) throw FieldError{"cannot invite oneself"};
    PlayerStore& players = hall_.server().players();
    auto invitee = players.find(to);
    if (!invitee || invitee->nickname.empty()) throw FieldError{"no such player"};
    if (friendsOnly && !hall_.server().friends().areFriends(from, to))
        throw FieldError{"not a friend"};
    hall_.requireFreeToPlay(from);
    // requireFreeToPlay has just thrown if this record was missing, so it is used below without a
    // check.
    auto sender = players.find(from);

    remember();
    // Ending the earlier ones first leaves a sender with at most one open invitation.
    endAllFrom(from);
    const auto now = Clock::now();
    const std::string id = newId();
    Invitation invitation{from, to, now + hall_.timing().inviteTimeout, std::nullopt};
    const bool bot = hall_.isBot(to);
    // The bot takes a moment to look at a rematch, as a player would.
    if (bot) invitation.botAnswerAt = now + hall_.timing().ticks(2);
    pending_.emplace(id, invitation);
    // The cast drops fractions of a second and the 5 extra seconds more than make up for it: a
    // timeout of 30.5 seconds is announced as 35, longer than the invitation lives here.
    if (ClusterLink* cluster = hall_.server().cluster()) {
        // Its answer may come through another node, which finds it here by its id.
        cluster->invitationHeld(
            id, std::chrono::duration_cast<std::chrono::seconds>(hall_.timing().inviteTimeout) +
                    std::chrono::seconds(5));
    }

    // A bot counts as online without a lookup, and gets no message of its own; its answer comes
    // from the timer.
    const bool online = bot || hall_.online(to);
    if (online) {
        if (!bot) hall_.sendTo(to, "davetGeldi", {{"davetID", id}, {"username", sender->nickname}});
        hall_.sendTo(from, "davetBasarili", {{"davetID", id}, {"username", invitee->nickname}});
    } else {
        // The invitation stays pending under the same id, so the invitee can still accept it after
        // the push, until it expires.
        hall_.server().pushOutbox().add(to, "game_invite", id, sender->nickname);
        hall_.sendTo(from, "playerOfflineSendedNotification");
    }
    logLine(spdlog::level::info, "invitation_sent",
            {{"invitation", id},
             {"from", std::to_string(from)},
             {"to", std::to_string(to)},
             {"delivery", online ? "online" : "push"}});
    rearm();
}

Invitations::Map::iterator Invitations::find(const std::string& id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) throw FieldError{"no such invitation"};
    return it;
}

void Invitations::accept(std::int64_t player, const std::string& id) {
    auto it = find(id);
    if (it->second.to != player) throw FieldError{"not the invitee"};
    // Only the invitee is checked here; begin() looks at the sender. A throw at this point leaves
    // the invitation pending.
    hall_.requireFreeToPlay(player);
    begin(it);
}

void Invitations::decline(std::int64_t player, const std::string& id) {
    auto it = find(id);
    if (it->second.to != player) throw FieldError{"not the invitee"};
    remember();
    end(it, "declined");
    rearm();
}

void Invitations::cancel(std::int64_t player, const std::string& id) {
    auto it = find(id);
    if (it->second.from != player) throw FieldError{"not the sender"};
    remember();
    end(it, "cancelled");
    rearm();
}

void Invitations::endAllFrom(std::int64_t player) {
    bool any = std::any_of(pending_.begin(), pending_.end(),
                           [player](const auto& entry) { return entry.second.from == player; });
    // With nothing to end, this spares the copy of the map and the timer restart.
    if (!any) return;
    remember();
    for (auto it = pending_.begin(); it != pending_.end();) {
        // end() erases the entry, so the next position is taken first; erasing from a map leaves
        // other iterators valid.
        auto next = std::next(it);
        if (it->second.from == player) end(it, "superseded");
        it = next;
    }
    rearm();
}

// Callers must call remember() before this and rearm() after it. The iterator is invalid
// afterwards, which is why the invitation is copied before the erase.
void Invitations::end(Map::iterator it, const char* reason) {
    const Invitation invitation = it->second;
    logLine(spdlog::level::info, "invitation_end",
            {{"invitation", it->first},
             {"from", std::to_string(invitation.from)},
             {"to", std::to_string(invitation.to)},
             {"reason", reason}});
    pending_.erase(it);
    hall_.sendTo(invitation.from, "davetPopupTemizle");
    hall_.sendTo(invitation.to, "davetPopupTemizle");
}

void Invitations::begin(Map::iterator it) {
    const Invitation invitation = it->second;
    remember();
    // The sender may have dropped out or begun another duel since inviting; then the invitation
    // just ends and no duel starts.
    const bool senderGone = !hall_.online(invitation.from) || hall_.inDuel(invitation.from);
    if (senderGone) {
        end(it, "sender gone");
    } else {
        // The entry must go before startDuel, which ends all invitations of both players and would
        // otherwise erase this one as superseded.
        end(it, "accepted");
        hall_.startDuel(invitation.from, invitation.to);
    }
    rearm();
}

std::string Invitations::newId() {
    for (;;) {
        // Sixteen hex digits and the terminating zero; 255 becomes 00000000000000ff. An id already
        // pending is drawn again.
        char text[17];
        std::snprintf(text, sizeof text, "%016llx",
                      static_cast<unsigned long long>(hall_.random()()));
        if (!pending_.count(text)) return text;
    }
}

void Invitations::remember() {
    // The whole map is copied, so this must run before the first change of the unit.
    hall_.server().onRollback([this, kept = pending_] {
        pending_ = kept;
        rearm(true);
    });
}

void Invitations::rearm(bool afterFailure) {
    if (pending_.empty()) return timer_.cancel();
    Clock::time_point due = Clock::time_point::max();
    for (const auto& [id, invitation] : pending_) {
        due = std::min(due, invitation.expiresAt);
        if (invitation.botAnswerAt) due = std::min(due, *invitation.botAnswerAt);
    }
    // A deadline already past gives a negative wait, raised to zero so that the timer fires at
    // once.
    Clock::duration wait = std::max(due - Clock::now(), Clock::duration::zero());
    // After a rollback the overdue entry is back, and a zero wait would repeat the failing work
    // without pause; one tick is the least wait then.
    if (afterFailure) wait = std::max(wait, hall_.timing().tick);
    timer_.start(wait, [this] { onTimer(); });
}

void Invitations::onTimer() {
    const auto now = Clock::now();
    // Ids are collected first because begin() and end() erase from the map being walked. A bot's
    // due answer takes precedence over expiry.
    std::vector<std::string> answered, expired;
    for (const auto& [id, invitation] : pending_) {
        if (invitation.botAnswerAt && *invitation.botAnswerAt <= now) {
            answered.push_back(id);
        } else if (invitation.expiresAt <= now) {
            expired.push_back(id);
        }
    }
    for (const std::string& id : answered) {
        // An earlier answer in this round may have ended it (a duel ends the sender's others).
        if (auto it = pending_.find(id); it != pending_.end()) begin(it);
    }
    // begin() saves the map itself, so only the expired entries need a snapshot here.
    if (!expired.empty()) remember();
    for (const std::string& id : expired) {
        if (auto it = pending_.find(id); it != pending_.end()) end(it, "expired");
    }
    rearm();
}

}  // namespace wordsky::server
