#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "server/duel/bot_players.h"
#include "server/duel/duel.h"
#include "server/duel/duel_timing.h"
#include "server/duel/word_draw.h"

namespace wordsky::server {

class GameServer;
class Invitations;
class MatchQueue;

/// Everything live of the duel feature, on the event thread: the matchmaking queue, the
/// invitations, the running duels and who plays which. Its entry points run inside units of
/// work (events and timers); what they change in memory is undone if the unit rolls back.
class DuelHall {
  public:
    /// Finds or creates the bot accounts (its own transaction). Throws std::runtime_error when
    /// the store cannot be written.
    explicit DuelHall(GameServer& server);
    ~DuelHall();
    DuelHall(const DuelHall&) = delete;
    DuelHall& operator=(const DuelHall&) = delete;

    GameServer& server() { return server_; }
    const DuelTiming& timing() const { return timing_; }
    std::mt19937_64& random() { return random_; }
    MatchQueue& queue() { return *queue_; }
    Invitations& invitations() { return *invitations_; }
    const BotPlayers& bots() const { return bots_; }

    /// The duel that `player` plays, or nullptr.
    Duel* duelOf(std::int64_t player);
    /// duelOf; throws FieldError when the player plays none.
    Duel& requireDuelOf(std::int64_t player);
    bool inDuel(std::int64_t player) const { return duelOfPlayer_.count(player) > 0; }
    std::size_t duelCount() const { return duels_.size(); }
    /// Whom `player` last finished a duel against (since the server started), or 0.
    std::int64_t lastOpponent(std::int64_t player) const;

    /// Throws FieldError unless `player` may begin a duel: a player with a nickname, in no duel,
    /// on a server that has words for one.
    void requireFreeToPlay(std::int64_t player);

    /// Starts a duel of `first` (the server's player 1) against `second`, either of them a bot
    /// account or a player: both leave the queue, their own invitations end, and each player
    /// gets "gameStart" with the other.
    void startDuel(std::int64_t first, std::int64_t second);
    /// Starts a duel of `human` against the bot level that suits the player's duel points.
    void startBotDuel(std::int64_t human);

    /// The player's connection closed: out of the queue, and its duel waits for it.
    void connectionLost(std::int64_t player);
    /// "iLeaveGame" (true) and "iBackGame" (false): the duel waits while the application is in
    /// the background.
    void background(std::int64_t player, bool inBackground);
    /// "stillPlayingMyGame" after a new login: the duel goes on, or "gameAlreadyOver".
    void stillPlaying(std::int64_t player);

    /// For the duel and its neighbours.
    DuelWords drawWords(const std::vector<int>& usedRight) {
        return words_.draw(random_, usedRight);
    }
    bool online(std::int64_t player);
    /// Those of `players` who are online, here or on another node.
    std::set<std::int64_t> online(const std::vector<std::int64_t>& players);
    bool isBot(std::int64_t player) const { return bots_.levelOf(player) > 0; }
    /// Sends to the connection of `player`, if it has one (after the unit commits).
    void sendTo(std::int64_t player, const std::string& name,
                const nlohmann::json& data = nlohmann::json::object());
    /// The duel is over (`recorded`: with a result): its players are free again, and it goes
    /// once the unit has committed.
    void duelEnded(Duel& duel, bool recorded);

  private:
    DuelSeat seatOf(std::int64_t player);
    /// Sets or removes `map[key]` for the running unit, undone if it rolls back.
    void setUndoably(std::map<std::int64_t, std::int64_t>& map, std::int64_t key,
                     std::optional<std::int64_t> value);

    GameServer& server_;
    DuelTiming timing_;
    std::mt19937_64 random_;
    DuelWordPool words_;
    BotPlayers bots_;
    std::map<std::int64_t, std::unique_ptr<Duel>> duels_;
    /// Player -> duel id, for the players only: a bot account plays any number of duels.
    std::map<std::int64_t, std::int64_t> duelOfPlayer_;
    std::map<std::int64_t, std::int64_t> lastOpponent_;
    std::int64_t nextDuelId_ = 1;
    std::unique_ptr<MatchQueue> queue_;
    std::unique_ptr<Invitations> invitations_;
};

}  // namespace wordsky::server
