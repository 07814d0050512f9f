#include "server/cluster/cluster_link.h"

#include <boost/asio/post.hpp>

#include "server/duel/duel_hall.h"
#include "server/duel/invitations.h"
#include "server/duel/match_queue.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

using nlohmann::json;
using Clock = std::chrono::system_clock;

constexpr auto kBeat = std::chrono::milliseconds(1000);
constexpr std::int64_t kSilenceMs = 3000;

std::string channelOf(const std::string& node) {
    return "wordsky:node:" + node;
}

std::string key(const char* kind, std::int64_t player) {
    return std::string("wordsky:") + kind + ":" + std::to_string(player);
}

std::string queueKey(int language) {
    return "wordsky:queue:" + std::to_string(language);
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

/// Takes the first seeker other than ARGV[1] off the queue, or puts ARGV[1] at its end; in one
/// step, so that two nodes never take the same seeker.
constexpr const char* kPairOrQueue = R"LUA(
local items = redis.call('LRANGE', KEYS[1], 0, -1)
for _, v in ipairs(items) do
  if v == ARGV[1] then return 'queued' end
end
if #items > 0 then
  redis.call('LPOP', KEYS[1])
  return items[1]
end
redis.call('RPUSH', KEYS[1], ARGV[1])
return 'queued'
)LUA";

/// Deletes KEYS[1] only while it still names ARGV[1].
constexpr const char* kDeleteIfMine = R"LUA(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)LUA";

const std::set<std::string> kInvitationAnswers = {"davetKabul", "davetRed",
                                                  "gameInviteAcceptWithNotification"};

}  // namespace

ClusterLink::ClusterLink(GameServer& game, boost::asio::io_context& io, const std::string& redisUrl,
                         std::string node)
    : game_(game),
      io_(io),
      address_(RedisAddress::parse(redisUrl)),
      node_(std::move(node)),
      redis_(address_),
      heartbeat_(io) {
    std::weak_ptr<bool> open = open_;
    subscriber_ = std::make_unique<RedisSubscriber>(
        address_, channelOf(node_), [this, open, &io](std::string text) {
            boost::asio::post(io, [this, open, text = std::move(text)] {
                if (open.lock()) handle(text);
            });
        });
    if (!subscriber_->waitUntilListening()) {
        throw std::runtime_error("cannot subscribe to " + channelOf(node_));
    }
    heartbeat();
    logLine(spdlog::level::info, "cluster_join", {{"node", node_}});
}

ClusterLink::~ClusterLink() {
    *open_ = false;
    heartbeat_.cancel();
    subscriber_.reset();
    try {
        redis_.run({"HDEL", "wordsky:nodes", node_});
    } catch (...) {
    }
}

void ClusterLink::publish(const std::string& node, const json& message) {
    redis_.run({"PUBLISH", channelOf(node), message.dump()});
}

void ClusterLink::heartbeat() {
    try {
        redis_.run({"HSET", "wordsky:nodes", node_, std::to_string(nowMs())});
        RedisReply all = redis_.run({"HGETALL", "wordsky:nodes"});
        std::set<std::string> now;
        const std::int64_t limit = nowMs() - kSilenceMs;
        for (std::size_t i = 0; i + 1 < all.items.size(); i += 2) {
            if (std::stoll(all.items[i + 1].text) >= limit) now.insert(all.items[i].text);
        }
        alive_ = std::move(now);
    } catch (const std::exception& e) {
        logLine(spdlog::level::err, "cluster_heartbeat_failed", {{"error", e.what()}});
    }
    // Whatever ran on a node that has gone is gone with it: a player here relayed to it plays
    // here again, and a relay session for a home that has gone is a connection lost. The set
    // was just read whole, so asking Redis again per node would only repeat it.
    for (auto it = forwards_.begin(); it != forwards_.end();) {
        if (alive_.count(it->second)) {
            ++it;
            continue;
        }
        logLine(spdlog::level::warn, "cluster_node_gone",
                {{"node", it->second}, {"player", std::to_string(it->first)}});
        it = forwards_.erase(it);
    }
    std::vector<std::int64_t> orphans;
    for (const auto& [player, relay] : relays_) {
        if (!alive_.count(relay.home)) orphans.push_back(player);
    }
    for (std::int64_t player : orphans) closeRelay(player);
    heartbeat_.expires_after(kBeat);
    std::weak_ptr<bool> open = open_;
    heartbeat_.async_wait([this, open](const boost::system::error_code& ec) {
        if (!ec && open.lock() && *open_) heartbeat();
    });
}

bool ClusterLink::alive(const std::string& node) {
    if (alive_.count(node)) return true;
    RedisReply seen = redis_.run({"HGET", "wordsky:nodes", node});
    if (seen.nil() || std::stoll(seen.text) < nowMs() - kSilenceMs) return false;
    alive_.insert(node);
    return true;
}

bool ClusterLink::aliveElsewhere(const std::string& node) {
    return !node.empty() && node != node_ && alive(node);
}

std::string ClusterLink::presenceOf(std::int64_t player) {
    RedisReply r = redis_.run({"GET", key("presence", player)});
    return r.nil() ? std::string() : r.text;
}

bool ClusterLink::isRelay(const Session& session) const {
    if (auto player = session.playerId()) {
        auto it = relays_.find(*player);
        return it != relays_.end() && it->second.session == session.id();
    }
    for (const auto& [p, relay] : relays_) {
        if (relay.session == session.id()) return true;
    }
    return false;
}

void ClusterLink::playerBound(Session& session, std::int64_t player) {
    if (isRelay(session)) return;
    // Runs among the unit's messages after its commit: a failure here must not stop them.
    try {
        bindHere(player);
    } catch (const std::exception& e) {
        logLine(spdlog::level::err, "cluster_presence_failed",
                {{"player", std::to_string(player)}, {"error", e.what()}});
    }
}

void ClusterLink::bindHere(std::int64_t player) {
    redis_.run({"SET", key("presence", player), node_});
    // The player was played on a relay session here (it has come to the duel's own node): its
    // own connection takes over, and the relay goes.
    if (auto it = relays_.find(player); it != relays_.end()) {
        std::uint64_t relaySession = it->second.session;
        relays_.erase(it);
        game_.closeSession(relaySession);
        redis_.run({"DEL", key("relay", player)});
        return;
    }
    // Its duel runs on another node (it came back through another node): that node plays its
    // events, and sends here.
    RedisReply relay = redis_.run({"GET", key("relay", player)});
    if (relay.nil()) return;
    if (relay.text != node_ && alive(relay.text)) {
        forwards_[player] = relay.text;
        publish(relay.text, {{"t", "adopt"}, {"p", player}, {"home", node_}});
    } else {
        // Its duel ran here (it is played on this connection now) or on a node that has gone.
        redis_.run({"DEL", key("relay", player)});
    }
}

void ClusterLink::playerGone(Session& session, std::int64_t player) {
    if (isRelay(session)) return;
    std::string relayedTo;
    if (auto it = forwards_.find(player); it != forwards_.end()) {
        relayedTo = it->second;
        forwards_.erase(it);
    }
    try {
        if (!relayedTo.empty()) publish(relayedTo, {{"t", "gone"}, {"p", player}});
        redis_.run({"EVAL", kDeleteIfMine, "1", key("presence", player), node_});
    } catch (const std::exception& e) {
        // The other nodes learn it from the presence's node once this one is silent.
        logLine(spdlog::level::err, "cluster_gone_failed",
                {{"player", std::to_string(player)}, {"error", e.what()}});
    }
}

bool ClusterLink::onlineElsewhere(std::int64_t player) {
    return aliveElsewhere(presenceOf(player));
}

std::set<std::int64_t> ClusterLink::onlineElsewhere(const std::vector<std::int64_t>& players) {
    std::set<std::int64_t> online;
    if (players.empty()) return online;
    std::vector<std::string> command{"MGET"};
    for (std::int64_t player : players) command.push_back(key("presence", player));
    const RedisReply nodes = redis_.run(command);
    for (std::size_t i = 0; i < players.size() && i < nodes.items.size(); ++i) {
        if (!nodes.items[i].nil() && aliveElsewhere(nodes.items[i].text)) online.insert(players[i]);
    }
    return online;
}

bool ClusterLink::forward(Session& session, const std::string& name, const json& data) {
    try {
        return forwardOrThrow(session, name, data);
    } catch (const std::exception& e) {
        // Played here instead: with Redis away, this node is on its own.
        logLine(spdlog::level::err, "cluster_forward_failed",
                {{"event", name}, {"error", e.what()}});
        return false;
    }
}

bool ClusterLink::forwardOrThrow(Session& session, const std::string& name, const json& data) {
    auto player = session.playerId();
    if (!player || isRelay(session)) return false;
    auto it = forwards_.find(*player);
    if (it == forwards_.end() && kInvitationAnswers.count(name) && data.contains("davetID") &&
        data["davetID"].is_string()) {
        // An answer to an invitation that another node holds: that node plays this player
        // from now on, as the duel it may start runs there.
        const std::string id = data["davetID"].get<std::string>();
        if (!game_.duels().invitations().holds(id)) {
            RedisReply holder = redis_.run({"GET", "wordsky:invitation:" + id});
            if (!holder.nil() && holder.text != node_ && alive(holder.text)) {
                it = forwards_.emplace(*player, holder.text).first;
                publish(holder.text, {{"t", "adopt"}, {"p", *player}, {"home", node_}});
            }
        }
    }
    if (it == forwards_.end()) return false;
    publish(it->second, {{"t", "event"}, {"p", *player}, {"n", name}, {"d", data}});
    return true;
}

bool ClusterLink::deliverElsewhere(std::int64_t player, const std::string& name, const json& data) {
    // Runs after a commit among other messages: a failure is logged, not thrown.
    try {
        std::string node = presenceOf(player);
        if (!aliveElsewhere(node)) return false;
        publish(node, {{"t", "deliver"}, {"p", player}, {"n", name}, {"d", data}});
        return true;
    } catch (const std::exception& e) {
        logLine(spdlog::level::err, "cluster_deliver_failed",
                {{"player", std::to_string(player)}, {"event", name}, {"error", e.what()}});
        return false;
    }
}

std::optional<std::int64_t> ClusterLink::pairOrQueue(std::int64_t player, int language) {
    for (;;) {
        RedisReply r =
            redis_.run({"EVAL", kPairOrQueue, "1", queueKey(language), std::to_string(player)});
        if (r.text == "queued") return std::nullopt;
        const std::int64_t partner = std::stoll(r.text);
        // A seeker left behind by a node that has gone is dropped; the next one is tried.
        if (game_.sessionOfPlayer(partner) || onlineElsewhere(partner)) return partner;
    }
}

bool ClusterLink::claimSeeker(std::int64_t player, int language) {
    return redis_.run({"LREM", queueKey(language), "0", std::to_string(player)}).integer > 0;
}

void ClusterLink::requeueFirst(std::int64_t player, int language) {
    try {
        redis_.run({"LPUSH", queueKey(language), std::to_string(player)});
    } catch (const std::exception& e) {
        logLine(spdlog::level::err, "cluster_requeue_failed",
                {{"player", std::to_string(player)}, {"error", e.what()}});
    }
}

Session& ClusterLink::openRelay(std::int64_t player, const std::string& home) {
    Session& session = game_.openSession("relay:" + home, [this, player](const std::string& name,
                                                                         const json& data) {
        auto it = relays_.find(player);
        if (it == relays_.end()) return;
        try {
            publish(it->second.home, {{"t", "deliver"}, {"p", player}, {"n", name}, {"d", data}});
        } catch (const std::exception& e) {
            logLine(spdlog::level::err, "cluster_relay_failed",
                    {{"player", std::to_string(player)}, {"error", e.what()}});
        }
    });
    relays_[player] = {session.id(), home};
    return session;
}

void ClusterLink::closeRelay(std::int64_t player) {
    auto it = relays_.find(player);
    if (it == relays_.end()) return;
    std::uint64_t id = it->second.session;
    // Closed first as a connection lost (the duel pauses for it), then forgotten.
    game_.closeSession(id);
    relays_.erase(player);
}

void ClusterLink::pull(std::int64_t player) {
    std::string home = presenceOf(player);
    if (home.empty() || home == node_) return;
    Session& session = openRelay(player, home);
    game_.bindPlayer(session, player);
    redis_.run({"SET", key("relay", player), node_});
    // Told now, before the unit's messages (its "gameStart") leave, so that the home relays the
    // player's answer to them here.
    publish(home, {{"t", "handover"}, {"p", player}, {"to", node_}});
    game_.onRollback([this, player, home] {
        try {
            publish(home, {{"t", "release"}, {"p", player}, {"from", node_}});
        } catch (const std::exception& e) {
            // The home relays to a node that no longer plays the player until it closes.
            logLine(spdlog::level::err, "cluster_release_failed",
                    {{"player", std::to_string(player)}, {"error", e.what()}});
        }
        boost::asio::post(io_, [this, player, open = std::weak_ptr<bool>(open_)] {
            if (open.lock()) closeRelay(player);
        });
    });
}

void ClusterLink::invitationHeld(const std::string& id, std::chrono::seconds ttl) {
    redis_.run({"SET", "wordsky:invitation:" + id, node_, "EX", std::to_string(ttl.count())});
}

void ClusterLink::handle(const std::string& text) {
    json m = json::parse(text, nullptr, false);
    if (!m.is_object() || !m.contains("t") || !m.contains("p")) return;
    const std::string type = m["t"].get<std::string>();
    const std::int64_t player = m["p"].get<std::int64_t>();
    try {
        if (type == "deliver") {
            // To the player's own connection here.
            if (forwards_.count(player) == 0 && relays_.count(player)) return;
            if (Session* s = game_.sessionOfPlayer(player)) {
                game_.runGuarded({"cluster_deliver", 0}, [&] { s->emit(m["n"], m["d"]); });
            }
        } else if (type == "event") {
            auto it = relays_.find(player);
            if (it == relays_.end()) return;
            game_.dispatch(it->second.session, m["n"].get<std::string>(), m["d"]);
        } else if (type == "handover") {
            const std::string to = m["to"].get<std::string>();
            Session* own = game_.sessionOfPlayer(player);
            if (!own || isRelay(*own)) {
                publish(to, {{"t", "gone"}, {"p", player}});
                return;
            }
            auto it = forwards_.find(player);
            if (it != forwards_.end() && it->second != to) {
                publish(it->second, {{"t", "gone"}, {"p", player}});
            }
            forwards_[player] = to;
            // Taken from the shared queue by the other node: out of this node's queue too.
            game_.runGuarded({"cluster_handover", 0},
                             [&] { game_.duels().queue().forget(player); });
        } else if (type == "release") {
            auto it = forwards_.find(player);
            if (it != forwards_.end() && it->second == m["from"].get<std::string>()) {
                forwards_.erase(it);
            }
        } else if (type == "gone") {
            closeRelay(player);
        } else if (type == "adopt") {
            const std::string home = m["home"].get<std::string>();
            if (auto it = relays_.find(player); it != relays_.end()) {
                it->second.home = home;
                return;
            }
            Session& session = openRelay(player, home);
            game_.runGuarded({"cluster_adopt", 0}, [&] { game_.bindPlayer(session, player); });
        }
    } catch (const std::exception& e) {
        logLine(spdlog::level::err, "cluster_message_failed",
                {{"type", type}, {"player", std::to_string(player)}, {"error", e.what()}});
    }
}

}  // namespace wordsky::server
