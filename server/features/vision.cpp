// Vision energy: one unit per photo, earned back by rewarded videos and shares.
#include "server/features/features.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

/// Energy granted per watched rewarded video.
constexpr int kEnergyPerAd = 1;
/// Energy granted for sharing the result of a paid photo (once per photo).
constexpr int kEnergyPerShare = 1;

// The number travels as a decimal string: 3 is sent as "3".
void sendEnergy(EventContext& ctx, int energy) {
    ctx.session.emit("visionEnergy", {{"energy", std::to_string(energy)}});
}

void onGetEnergy(EventContext& ctx) {
    auto player = ctx.server.players().find(*ctx.session.playerId());
    if (player) sendEnergy(ctx, player->visionEnergy);
}

// Answers with the balance after the charge, so 3 units become 2 and the client is sent "2". With
// nothing left, no charge is made and no share is earned.
void onUsedEnergy(EventContext& ctx) {
    std::int64_t id = *ctx.session.playerId();
    auto player = ctx.server.players().find(id);
    if (!player) return;
    if (player->visionEnergy <= 0) {
        ctx.session.refusals().log(spdlog::level::warn, "event_refused",
                                   {{"session", std::to_string(ctx.session.id())},
                                    {"player", std::to_string(id)},
                                    {"event", ctx.name},
                                    {"reason", "no vision energy left"}});
        // Sends a plain 0, so a stored balance below zero would not reach the client from here.
        return sendEnergy(ctx, 0);
    }
    // This is a flag and not a counter: two photos paid in a row still earn one share reward. It
    // is set only past the balance check, so a refused photo cannot be shared for energy.
    ctx.session.setPhotoAwaitingShare(true);
    sendEnergy(ctx, ctx.server.players().addVisionEnergy(id, -1));
}

void onAdReward(EventContext& ctx) {
    sendEnergy(ctx, ctx.server.players().addVisionEnergy(*ctx.session.playerId(), kEnergyPerAd));
}

// Pays back one unit per paid photo: a balance of 3 drops to 2 with the photo and returns to 3
// with the share.
void onShare(EventContext& ctx) {
    std::int64_t id = *ctx.session.playerId();
    if (!ctx.session.photoAwaitingShare()) {
        ctx.session.refusals().log(spdlog::level::warn, "event_refused",
                                   {{"session", std::to_string(ctx.session.id())},
                                    {"player", std::to_string(id)},
                                    {"event", ctx.name},
                                    {"reason", "no paid photo since the last share"}});
        // A refused share still gets an answer, the unchanged balance, so the client's display
        // stays in step.
        return onGetEnergy(ctx);
    }
    // Clearing the flag makes a second share of the same photo take the refusal branch above.
    ctx.session.setPhotoAwaitingShare(false);
    sendEnergy(ctx, ctx.server.players().addVisionEnergy(id, kEnergyPerShare));
}

}  // namespace

void registerVisionEvents(EventRegistry& registry) {
    registry.add("getVisionEnergy", Access::LoggedIn, onGetEnergy);
    registry.add("usedVisionEnergy", Access::LoggedIn, onUsedEnergy);
    registry.add("addVisionForAdd", Access::LoggedIn, onAdReward);
    registry.add("visionShareButton", Access::LoggedIn, onShare);
}

}  // namespace wordsky::server
