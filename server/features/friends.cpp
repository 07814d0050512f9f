// Friends: the search by nickname, requests, the three lists and the actions on a friend.
// Every action names the other player; the acting player is always the connection's own, so a
// request is answered only by its addressee and a friendship ended only by one of its two.
#include <limits>
#include <set>

#include "content/nickname_characters.h"
#include "content/utf8.h"
#include "server/duel/duel_hall.h"
#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/features/nickname.h"
#include "server/features/task_progress.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

/// At most this many players answer a search.
constexpr int kMaxSearchResults = 50;
/// Fewer characters than this find too many to be of use; the client sends none shorter.
constexpr std::size_t kMinSearchLength = 3;
/// A nickname has at most 20 characters, 80 bytes of UTF-8; a longer search is refused unread.
constexpr std::size_t kMaxSearchBytes = 128;

std::int64_t otherPlayer(EventContext& ctx) {
    return requireWideInt(ctx.data, "id", 1, std::numeric_limits<std::int64_t>::max());
}

/// The player named by "id": another player with a nickname. Refuses anything else, so no
/// action is taken on a player nobody can see.
PlayerRecord requireOtherPlayer(EventContext& ctx) {
    const std::int64_t other = otherPlayer(ctx);
    if (other == *ctx.session.playerId()) throw FieldError{"the player is the sender"};
    auto player = ctx.server.players().find(other);
    if (!player || player->nickname.empty()) throw FieldError{"no such player"};
    return *player;
}

/// The entries of a friends list or a search: who is online is asked once for the whole list,
/// as on several nodes it is a Redis round trip.
json entriesOf(GameServer& server, const std::vector<PlayerRecord>& players) {
    std::vector<std::int64_t> ids;
    for (const PlayerRecord& p : players) ids.push_back(p.id);
    const std::set<std::int64_t> online = server.duels().online(ids);
    json list = json::array();
    for (const PlayerRecord& p : players) {
        list.push_back({{"id", std::to_string(p.id)},
                        {"kullaniciAdi", p.nickname},
                        {"character", p.character},
                        {"isOnline", online.count(p.id) > 0}});
    }
    return list;
}

json entriesOf(GameServer& server, const std::vector<std::int64_t>& ids) {
    return entriesOf(server, server.players().findAll(ids));
}

void sendFriendList(GameServer& server, Session& to, std::int64_t playerId) {
    to.emit("arkadasListesi",
            {{"oyuncuListesi", entriesOf(server, server.friends().friendsOf(playerId))}});
}

void sendRequestList(GameServer& server, Session& to, std::int64_t playerId) {
    to.emit("bekleyenArkadaslikIstekleri",
            {{"oyuncuListesi", entriesOf(server, server.friendRequests().requestsTo(playerId))}});
}

/// The other side sees the change at once when it is connected.
void refreshOther(GameServer& server, std::int64_t other, bool friends, bool requests) {
    Session* session = server.sessionOfPlayer(other);
    if (!session) return;
    if (friends) sendFriendList(server, *session, other);
    if (requests) sendRequestList(server, *session, other);
}

/// The searched name without white space at either end, as the client trims it.
std::string searchText(EventContext& ctx) {
    auto decoded = decodeUtf8(requireText(ctx.data, "oyuncuAdi", kMaxSearchBytes));
    if (!decoded) throw FieldError{"field oyuncuAdi is not UTF-8"};
    std::u32string& text = *decoded;
    while (!text.empty() && isNicknameWhiteSpace(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isNicknameWhiteSpace(text[start])) ++start;
    if (text.size() - start < kMinSearchLength)
        throw FieldError{"search of fewer than 3 characters"};
    std::string out;
    for (std::size_t i = start; i < text.size(); ++i) appendUtf8(out, text[i]);
    return out;
}

void onSearch(EventContext& ctx) {
    const std::string text = searchText(ctx);
    const json list =
        entriesOf(ctx.server, ctx.server.players().searchByNickname(
                                  nicknameFold(text), *ctx.session.playerId(), kMaxSearchResults));
    ctx.session.emit("arkadasEkleListe", {{"oyuncuListesi", list}});
}

void onFriendList(EventContext& ctx) {
    sendFriendList(ctx.server, ctx.session, *ctx.session.playerId());
}

void onRequestList(EventContext& ctx) {
    sendRequestList(ctx.server, ctx.session, *ctx.session.playerId());
}

void onSendRequest(EventContext& ctx) {
    const std::int64_t me = *ctx.session.playerId();
    const PlayerRecord other = requireOtherPlayer(ctx);
    // Friends already, or a request waiting either way: nothing more to ask.
    bool pending = ctx.server.friends().areFriends(me, other.id) ||
                   ctx.server.friendRequests().hasRequest(other.id, me) ||
                   !ctx.server.friendRequests().addRequest(me, other.id);
    if (pending) {
        ctx.session.emit("alreadyRequestSend");
        return;
    }
    ctx.session.emit("successRequestSend");
    refreshOther(ctx.server, other.id, false, true);
    logLine(spdlog::level::info, "friend_request",
            {{"player", std::to_string(me)}, {"to", std::to_string(other.id)}});
}

void onAccept(EventContext& ctx) {
    const std::int64_t me = *ctx.session.playerId();
    const std::int64_t from = otherPlayer(ctx);
    // Only a request addressed to this player can be accepted by it.
    if (!ctx.server.friendRequests().removeRequest(from, me)) {
        ctx.session.emit("alreadyFriendsYesSend");
        return;
    }
    ctx.server.friendRequests().removeRequest(me, from);
    ctx.server.friends().addFriendship(me, from);
    for (std::int64_t player : {me, from}) {
        raiseTaskProgress(ctx.server, player, TaskCounter::Friends,
                          static_cast<std::int64_t>(ctx.server.friends().friendsOf(player).size()));
    }
    ctx.session.emit("successFriendsYesSend");
    refreshOther(ctx.server, from, true, false);
    logLine(spdlog::level::info, "friend_added",
            {{"player", std::to_string(me)}, {"friend", std::to_string(from)}});
}

void onReject(EventContext& ctx) {
    const std::int64_t me = *ctx.session.playerId();
    // Whether or not it was still there, the addressee's list is what the answer refreshes.
    ctx.server.friendRequests().removeRequest(otherPlayer(ctx), me);
    ctx.session.emit("successFriendsDec");
}

void onDelete(EventContext& ctx) {
    const std::int64_t me = *ctx.session.playerId();
    const std::int64_t other = otherPlayer(ctx);
    if (!ctx.server.friends().removeFriendship(me, other)) {
        ctx.session.emit("alreadyNotYourFriend");
        return;
    }
    ctx.session.emit("successFriendDeleted");
    refreshOther(ctx.server, other, true, false);
    logLine(spdlog::level::info, "friend_removed",
            {{"player", std::to_string(me)}, {"friend", std::to_string(other)}});
}

void onProfile(EventContext& ctx) {
    const PlayerRecord other = requireOtherPlayer(ctx);
    if (!ctx.server.friends().areFriends(*ctx.session.playerId(), other.id)) {
        throw FieldError{"the player is no friend"};
    }
    ctx.session.emit("oyuncuProfil", {{"id", std::to_string(other.id)},
                                      {"kullaniciAdi", other.nickname},
                                      {"character", other.character},
                                      {"lp", std::to_string(other.lp)},
                                      {"galibiyet", std::to_string(other.duelWins)},
                                      {"maglubiyet", std::to_string(other.duelLosses)},
                                      {"beraberlik", std::to_string(other.duelDraws)}});
}

}  // namespace

void registerFriendEvents(EventRegistry& registry) {
    registry.add("oyuncuAra", Access::LoggedIn, onSearch);
    registry.add("arkadasListesiGetir", Access::LoggedIn, onFriendList);
    registry.add("bekleyenArkadaslikIstekleriGetir", Access::LoggedIn, onRequestList);
    registry.add("oyuncuArkadasIstegiGonder", Access::LoggedIn, onSendRequest);
    registry.add("oyuncuArkadasIstegiKabulEt", Access::LoggedIn, onAccept);
    registry.add("oyuncuArkadasIstegiReddet", Access::LoggedIn, onReject);
    registry.add("oyuncuArkadasSil", Access::LoggedIn, onDelete);
    registry.add("oyuncuProfilGoruntule", Access::LoggedIn, onProfile);
}

}  // namespace wordsky::server
