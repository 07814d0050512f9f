#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "server/cluster/redis_client.h"

namespace wordsky::server {

class GameServer;
class Session;

/// The live state that several nodes share through Redis, for one node (on its event thread):
/// which node holds each player, the duel queue in its first-come order, which node holds each
/// invitation, and the messages between nodes on one channel per node.
///
/// A duel runs on one node. A player whose duel runs on another node stays connected where it
/// is (its home); the home relays every event of that player to the duel's node, which plays
/// it on a relay session of its own, and the relay session's messages travel back to the home.
/// So the duel, the queue and the invitations run unchanged on the node that holds them.
///
/// What Redis holds:
///   wordsky:presence:<player>   the node of the player's connection
///   wordsky:relay:<player>      the node that plays the player's events (its duel's node)
///   wordsky:queue:<language>    the duel queue of seekers who learn that language, in order
///   wordsky:invitation:<id>     the node that holds the invitation, until it expires
///   wordsky:nodes               node -> last heartbeat (ms); a node silent for 3 s is gone
///   channel wordsky:node:<node> the messages to that node (JSON)
class ClusterLink {
  public:
    /// Connects to Redis at `redisUrl` ("redis://HOST:PORT") as node `node` and listens on its
    /// channel. Throws std::runtime_error when Redis cannot be reached.
    ClusterLink(GameServer& game, boost::asio::io_context& io, const std::string& redisUrl,
                std::string node);
    ~ClusterLink();
    ClusterLink(const ClusterLink&) = delete;
    ClusterLink& operator=(const ClusterLink&) = delete;

    const std::string& node() const { return node_; }

    /// A connection of this node now holds `player` (after its unit committed).
    void playerBound(Session& session, std::int64_t player);
    /// The connection that held `player` closed.
    void playerGone(Session& session, std::int64_t player);
    /// True when `player` is connected to another node that is alive.
    bool onlineElsewhere(std::int64_t player);
    /// Those of `players` connected to another node that is alive, in one round trip.
    std::set<std::int64_t> onlineElsewhere(const std::vector<std::int64_t>& players);

    /// Sends the event of `session` to the node that plays it; false when it is this one.
    bool forward(Session& session, const std::string& name, const nlohmann::json& data);
    /// Sends `name` to `player` on the node of its connection; false when it has none (or
    /// Redis failed: logged, never thrown).
    bool deliverElsewhere(std::int64_t player, const std::string& name, const nlohmann::json& data);

    /// "Join the queue": takes the first seeker of `language` in the shared order, or puts
    /// `player` at its end (nullopt; also when it is queued already).
    std::optional<std::int64_t> pairOrQueue(std::int64_t player, int language);
    /// Takes `player` out of the shared queue; false when another node has taken it already.
    bool claimSeeker(std::int64_t player, int language);
    /// Puts `player` back at the head of the shared queue (a match that was undone).
    void requeueFirst(std::int64_t player, int language);
    /// Makes this node play `player`'s events (its duel is about to start here): a relay
    /// session bound to it, and its home told. Inside a unit of work.
    void pull(std::int64_t player);

    /// The invitation `id` is held here for `ttl`.
    void invitationHeld(const std::string& id, std::chrono::seconds ttl);

    /// True for a relay session of this node.
    bool isRelay(const Session& session) const;

  private:
    void bindHere(std::int64_t player);
    bool forwardOrThrow(Session& session, const std::string& name, const nlohmann::json& data);
    void publish(const std::string& node, const nlohmann::json& message);
    void handle(const std::string& text);
    void heartbeat();
    Session& openRelay(std::int64_t player, const std::string& home);
    void closeRelay(std::int64_t player);
    /// Seen at the last heartbeat, or (a node that has just started) beating now.
    bool alive(const std::string& node);
    /// A node named (not empty) that is not this one and is alive.
    bool aliveElsewhere(const std::string& node);
    std::string presenceOf(std::int64_t player);

    GameServer& game_;
    boost::asio::io_context& io_;
    RedisAddress address_;
    std::string node_;
    RedisConnection redis_;
    std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
    std::unique_ptr<RedisSubscriber> subscriber_;
    boost::asio::steady_timer heartbeat_;
    std::set<std::string> alive_;
    /// Players connected here whose events another node plays: player -> that node.
    std::map<std::int64_t, std::string> forwards_;
    /// Relay sessions here: player -> (session id, home node).
    struct Relay {
        std::uint64_t session = 0;
        std::string home;
    };
    std::map<std::int64_t, Relay> relays_;
};

}  // namespace wordsky::server
