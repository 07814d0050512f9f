/*
 * Holds the running duels and the map from each human player to a duel id, and links them to the
 * queue, the invitations and the connections. startDuel registers a duel and announces it, and
 * duelEnded frees its players. Changes to these maps are paired with a rollback action, while the
 * removal of an ended duel waits for the commit. Messages go to a local session first and
 * otherwise through the cluster.
 */
#include "server/duel/duel_hall.h"

#include "server/cluster/cluster_link.h"
#include "server/duel/invitations.h"
#include "server/duel/match_queue.h"
#include "server/event_fields.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

BotPlayers botPlayersOf(GameServer& server) {
    // At start, before any unit of work: a transaction of its own.
    Database& db = server.database();
    Transaction tx(db);
    BotPlayers bots = ensureBotPlayers(server.players(), server.settings().defaultCharacter);
    tx.commit();
    return bots;
}

}  // namespace

// The queue and the invitations receive this hall while it is still being built. They are declared
// last, so the server reference, timing, words and bots are ready when their constructors run.
DuelHall::DuelHall(GameServer& server)
    : server_(server),
      timing_(DuelTiming::from(server.settings())),
      random_(std::random_device{}()),
      words_(server.words()),
      bots_(botPlayersOf(server)),
      queue_(std::make_unique<MatchQueue>(*this)),
      invitations_(std::make_unique<Invitations>(*this)) {}

// Defined here because the unique_ptr members need the complete MatchQueue and Invitations types
// to destroy them; the header only declares those.
DuelHall::~DuelHall() = default;

Duel* DuelHall::duelOf(std::int64_t player) {
    auto it = duelOfPlayer_.find(player);
    if (it == duelOfPlayer_.end()) return nullptr;
    auto duel = duels_.find(it->second);
    // An id whose duel is no longer stored counts as no duel.
    return duel == duels_.end() ? nullptr : duel->second.get();
}

Duel& DuelHall::requireDuelOf(std::int64_t player) {
    Duel* duel = duelOf(player);
    if (!duel) throw FieldError{"not in a duel"};
    return *duel;
}

std::int64_t DuelHall::lastOpponent(std::int64_t player) const {
    auto it = lastOpponent_.find(player);
    return it == lastOpponent_.end() ? 0 : it->second;
}

void DuelHall::requireFreeToPlay(std::int64_t player) {
    if (words_.empty()) throw FieldError{"no words for a duel"};
    if (inDuel(player)) throw FieldError{"already in a duel"};
    auto record = server_.players().find(player);
    if (!record || record->nickname.empty()) throw FieldError{"no nickname yet"};
}

DuelSeat DuelHall::seatOf(std::int64_t player) {
    auto record = server_.players().find(player);
    if (!record) throw FieldError{"no such player"};
    DuelSeat seat;
    seat.playerId = player;
    seat.name = record->nickname;
    seat.character = record->character;
    seat.targetLanguage = record->targetLanguage;
    // Level 0 stands for a human and leaves seat.bot unset; a bot account gets its profile here,
    // fixed for the whole duel.
    if (int level = bots_.levelOf(player)) seat.bot = botProfile(level);
    return seat;
}

void DuelHall::startDuel(std::int64_t first, std::int64_t second) {
    if (first == second) throw FieldError{"a duel needs two players"};
    if (inDuel(first) || inDuel(second)) throw FieldError{"already in a duel"};
    // Both seats are read before anything changes, so an unknown player throws while the queue and
    // the invitations are still untouched.
    std::array<DuelSeat, 2> seats = {seatOf(first), seatOf(second)};
    queue_->leave(first);
    queue_->leave(second);
    invitations_->endAllFrom(first);
    invitations_->endAllFrom(second);

    // The counter is not wound back on a rollback: an id may be skipped but is not handed out
    // twice.
    const std::int64_t id = nextDuelId_++;
    duels_.emplace(id, std::make_unique<Duel>(*this, id, seats));
    server_.onRollback([this, id] { duels_.erase(id); });
    for (std::int64_t player : {first, second}) {
        // Bots stay out of this map, so the inDuel check above lets through a bot that is already
        // playing.
        if (!isBot(player)) setUndoably(duelOfPlayer_, player, id);
    }

    const bool friends = server_.friends().areFriends(first, second);
    for (int s = 0; s < 2; ++s) {
        // 1 - s is the opposite seat, so each side is told about the other one.
        const DuelSeat& other = seats[static_cast<std::size_t>(1 - s)];
        sendTo(seats[static_cast<std::size_t>(s)].playerId, "gameStart",
               {{"rakipID", std::to_string(other.playerId)},
                {"rakipCharacterName", other.character},
                {"rakipUsername", other.name},
                {"isFriend", friends ? "1" : "0"}});
    }
    logLine(spdlog::level::info, "duel_start",
            {{"duel", std::to_string(id)},
             {"player1", std::to_string(first)},
             {"player2", std::to_string(second)}});
}

void DuelHall::startBotDuel(std::int64_t human) {
    auto record = server_.players().find(human);
    if (!record) throw FieldError{"no such player"};
    // The points are read at the start of each duel: 230 LP lead to level 3 and that level's bot
    // account. The human takes the first seat.
    startDuel(human, bots_.idOf(botLevelFor(record->lp)));
}

void DuelHall::connectionLost(std::int64_t player) {
    queue_->leave(player);
    // Losing the connection does not end the duel here; it is only told which side is missing.
    if (Duel* duel = duelOf(player)) duel->goneAway(duel->sideOf(player));
}

void DuelHall::background(std::int64_t player, bool inBackground) {
    Duel* duel = duelOf(player);
    if (!duel) return;
    const int side = duel->sideOf(player);
    if (inBackground) return duel->goneAway(side);
    // A screen that never paused must not be told to resume: it would restart a stopped clock.
    if (duel->away(side)) duel->cameBack(side, false);
}

void DuelHall::stillPlaying(std::int64_t player) {
    Duel* duel = duelOf(player);
    if (!duel) return sendTo(player, "gameAlreadyOver");
    // The flag is true after a new login and false on a return from the background. Unlike
    // background, this does not ask first whether the side was away.
    duel->cameBack(duel->sideOf(player), true);
}

bool DuelHall::online(std::int64_t player) {
    if (server_.sessionOfPlayer(player)) return true;
    ClusterLink* cluster = server_.cluster();
    return cluster && cluster->onlineElsewhere(player);
}

std::set<std::int64_t> DuelHall::online(const std::vector<std::int64_t>& players) {
    std::set<std::int64_t> online;
    std::vector<std::int64_t> away;
    for (std::int64_t player : players) {
        if (server_.sessionOfPlayer(player))
            online.insert(player);
        else
            away.push_back(player);
    }
    // The players without a local session are looked up in one cluster call, and none is made when
    // everyone is here.
    if (ClusterLink* cluster = server_.cluster(); cluster && !away.empty())
        online.merge(cluster->onlineElsewhere(away));
    return online;
}

void DuelHall::sendTo(std::int64_t player, const std::string& name, const json& data) {
    if (Session* session = server_.sessionOfPlayer(player)) return session->emit(name, data);
    // The name and data are captured by copy because the lambda runs after the caller's references
    // may be gone. With neither a local session nor a cluster, the message is dropped.
    if (ClusterLink* cluster = server_.cluster()) {
        // Held like a message to a connection here: only once the unit has committed.
        server_.afterCommit(
            [cluster, player, name, data] { cluster->deliverElsewhere(player, name, data); });
    }
}

void DuelHall::duelEnded(Duel& duel, bool recorded) {
    const std::int64_t id = duel.id();
    const std::int64_t first = duel.seat(0).playerId;
    const std::int64_t second = duel.seat(1).playerId;
    for (std::int64_t player : {first, second}) {
        if (isBot(player)) continue;
        setUndoably(duelOfPlayer_, player, std::nullopt);
        // A duel without a result leaves the earlier opponent in place. The stored opponent may be
        // a bot account.
        if (recorded) setUndoably(lastOpponent_, player, player == first ? second : first);
    }
    // The duel is still running this unit; it goes once the unit is committed (a rollback
    // keeps it, as it was).
    server_.afterCommit([this, id] { duels_.erase(id); });
}

// An empty value removes the key. The map is captured by reference in the undo action, so it must
// outlive the unit of work; callers pass members of the hall.
void DuelHall::setUndoably(std::map<std::int64_t, std::int64_t>& map, std::int64_t key,
                           std::optional<std::int64_t> value) {
    auto it = map.find(key);
    std::optional<std::int64_t> old;
    if (it != map.end()) old = it->second;
    // The undo is registered before the map changes and carries the old value. If player 7 had no
    // entry and gets duel 12, a rollback erases the entry; if the entry was 9, it becomes 9 again.
    server_.onRollback([&map, key, old] {
        if (old) {
            map[key] = *old;
        } else {
            map.erase(key);
        }
    });
    if (value) {
        map[key] = *value;
    } else if (it != map.end()) {
        map.erase(it);
    }
}

}  // namespace wordsky::server
