// The duel queue and the invitations: how two players come to a duel.
#include <limits>

#include "server/duel/duel_hall.h"
#include "server/duel/invitations.h"
#include "server/duel/match_queue.h"
#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/game_server.h"

namespace wordsky::server {

namespace {

constexpr std::size_t kMaxInvitationIdBytes = 64;

// Reads the id of the other player. The accepted range starts at 1, so zero and negative ids fall
// outside it.
std::int64_t playerField(const nlohmann::json& data) {
    return requireWideInt(data, "id", 1, std::numeric_limits<std::int64_t>::max());
}

std::string invitationField(const nlohmann::json& data) {
    return requireText(data, "davetID", kMaxInvitationIdBytes);
}

// The result of requireFreeToPlay is not read here, so it can keep a player out of the queue only
// by throwing. It therefore has to run before the join. The target language goes to the queue
// along with the player.
void onSeek(EventContext& ctx) {
    std::int64_t player = *ctx.session.playerId();
    DuelHall& hall = ctx.server.duels();
    hall.requireFreeToPlay(player);
    auto record = ctx.server.players().find(player);
    hall.queue().join(player, record->targetLanguage);
}

void onStopSeeking(EventContext& ctx) {
    // Sent whenever the main menu goes, matched or not: nothing to refuse.
    ctx.server.duels().queue().leave(*ctx.session.playerId());
}

// The sender is taken from the session and only the friend's id from the event. The final true is
// what sets this apart from onRevenge, which passes false because a rematch needs no friendship.
void onInvite(EventContext& ctx) {
    std::int64_t friendId = playerField(ctx.data);
    ctx.server.duels().invitations().send(*ctx.session.playerId(), friendId, true);
}

void onRevenge(EventContext& ctx) {
    std::int64_t opponent = playerField(ctx.data);
    std::int64_t player = *ctx.session.playerId();
    DuelHall& hall = ctx.server.duels();
    // A rematch needs no friendship, so only the last opponent can be asked this way.
    if (opponent != hall.lastOpponent(player)) throw FieldError{"not the last opponent"};
    hall.invitations().send(player, opponent, false);
}

// The client supplies the invitation id, while the player comes from the session, so nobody can
// name another player as the one who accepts. The same holds for declining and cancelling.
void onAccept(EventContext& ctx) {
    ctx.server.duels().invitations().accept(*ctx.session.playerId(), invitationField(ctx.data));
}

void onDecline(EventContext& ctx) {
    ctx.server.duels().invitations().decline(*ctx.session.playerId(), invitationField(ctx.data));
}

void onCancel(EventContext& ctx) {
    ctx.server.duels().invitations().cancel(*ctx.session.playerId(), invitationField(ctx.data));
}

}  // namespace

void registerMatchmakingEvents(EventRegistry& registry) {
    registry.add("multiplayerSirayaEkle", Access::LoggedIn, onSeek);
    registry.add("multiplayerSiradanSil", Access::LoggedIn, onStopSeeking);
    registry.add("davetGonder", Access::LoggedIn, onInvite);
    registry.add("sendRevenge", Access::LoggedIn, onRevenge);
    registry.add("davetKabul", Access::LoggedIn, onAccept);
    // A second event name for the same handler, so both ways of accepting follow one path.
    registry.add("gameInviteAcceptWithNotification", Access::LoggedIn, onAccept);
    registry.add("davetRed", Access::LoggedIn, onDecline);
    registry.add("davetIptal", Access::LoggedIn, onCancel);
}

}  // namespace wordsky::server
