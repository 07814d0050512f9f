#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "server/guarded_timer.h"

namespace wordsky::server {

class DuelHall;

/// Duel invitations between players, each answered only by the player it concerns: accepted,
/// declined or timed out by its invitee, cancelled by its sender. One pending invitation per
/// sender; each ends with "davetPopupTemizle" to both. A player who is not connected is told by
/// a push message written to the outbox. One GuardedTimer, armed for the next expiry (or the
/// bot's answer to a rematch).
class Invitations {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Invitations(DuelHall& hall);

    /// "davetGonder" (`friendsOnly`) and "sendRevenge": `from` invites `to`. Throws FieldError
    /// for oneself, an unknown player, a player who is not a friend when `friendsOnly`, or a
    /// sender who cannot play now. A sender's earlier pending invitation ends first.
    void send(std::int64_t from, std::int64_t to, bool friendsOnly);
    /// "davetKabul" and "gameInviteAcceptWithNotification", by the invitee only: the duel
    /// starts, or the invitation ends when its sender has gone.
    void accept(std::int64_t player, const std::string& id);
    /// "davetRed", by the invitee only.
    void decline(std::int64_t player, const std::string& id);
    /// "davetIptal", by the sender only.
    void cancel(std::int64_t player, const std::string& id);
    /// Ends every pending invitation that `player` sent (it has begun a duel).
    void endAllFrom(std::int64_t player);

    std::size_t size() const { return pending_.size(); }
    /// True when the invitation `id` is pending here.
    bool holds(const std::string& id) const { return pending_.count(id) > 0; }

  private:
    struct Invitation {
        std::int64_t from = 0;
        std::int64_t to = 0;
        Clock::time_point expiresAt;
        std::optional<Clock::time_point> botAnswerAt;  ///< the invitee is the bot
    };
    using Map = std::map<std::string, Invitation>;

    Map::iterator find(const std::string& id);
    /// Removes the invitation and clears both players' popups.
    void end(Map::iterator it, const char* reason);
    /// Starts the duel of an accepted invitation, or ends it when its sender has gone.
    void begin(Map::iterator it);
    std::string newId();

    void remember();
    void rearm(bool afterFailure = false);
    void onTimer();

    DuelHall& hall_;
    Map pending_;
    GuardedTimer timer_;
};

}  // namespace wordsky::server
