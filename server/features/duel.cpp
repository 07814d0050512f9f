// The events of a running duel; each is taken only from one of the duel's two players.
#include "server/duel/duel.h"

#include "server/duel/duel_hall.h"
#include "server/duel/duel_rules.h"
#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/game_server.h"

namespace wordsky::server {

namespace {

/// The duel of the sending player and its side in it; FieldError when it plays none.
struct Seat {
    Duel& duel;
    int side;
};

Seat seatOf(EventContext& ctx) {
    std::int64_t player = *ctx.session.playerId();
    Duel& duel = ctx.server.duels().requireDuelOf(player);
    return {duel, duel.sideOf(player)};
}

void onReady(EventContext& ctx) {
    Seat s = seatOf(ctx);
    s.duel.ready(s.side);
}

void onClicked(EventContext& ctx) {
    const int wordCount = static_cast<int>(ctx.server.words().words().size());
    int word = requireInt(ctx.data, "word", -1, wordCount - 1);
    Seat s = seatOf(ctx);
    s.duel.answer(s.side, word);
}

void onReadyForNewWord(EventContext& ctx) {
    Seat s = seatOf(ctx);
    s.duel.readyForNextWord(s.side);
}

void onJoker(EventContext& ctx, JokerKind kind) {
    Seat s = seatOf(ctx);
    s.duel.playJoker(s.side, kind);
}

void onEmoji(EventContext& ctx) {
    int emoji = requireInt(ctx.data, "emojiID", 0, kMaxEmojiId);
    Seat s = seatOf(ctx);
    s.duel.sendEmoji(s.side, emoji);
}

void onLeave(EventContext& ctx) {
    Seat s = seatOf(ctx);
    s.duel.leave(s.side);
}

void onStillPlaying(EventContext& ctx) {
    ctx.server.duels().stillPlaying(*ctx.session.playerId());
}

void onPing(EventContext& ctx) {
    ctx.session.emit("pong");
}

}  // namespace

void registerDuelEvents(EventRegistry& registry) {
    registry.add("imReady3", Access::LoggedIn, onReady);
    registry.add("iClicked", Access::LoggedIn, onClicked);
    registry.add("imReadyForNewWord", Access::LoggedIn, onReadyForNewWord);
    registry.add("OzelGuc_EkranKarartma", Access::LoggedIn,
                 [](EventContext& ctx) { onJoker(ctx, JokerKind::Dim); });
    registry.add("OzelGuc_KelimeBuz", Access::LoggedIn,
                 [](EventContext& ctx) { onJoker(ctx, JokerKind::Freeze); });
    registry.add("OzelGuc_SureUzat", Access::LoggedIn,
                 [](EventContext& ctx) { onJoker(ctx, JokerKind::Time); });
    registry.add("sendEmoji", Access::LoggedIn, onEmoji);
    registry.add("iWantLeaveMultiGame", Access::LoggedIn, onLeave);
    registry.add("stillPlayingMyGame", Access::LoggedIn, onStillPlaying);
    // The latency probe of the duel screen runs from the moment it is connected, before its
    // login is through.
    registry.add("ping", Access::Anyone, onPing);
}

}  // namespace wordsky::server
