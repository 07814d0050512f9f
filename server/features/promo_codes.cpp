// Promotion codes: each code of the settings once per player, within its dates.
#include <chrono>

#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/features/gifts.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void onPromoCode(EventContext& ctx) {
    std::string entered = requireText(ctx.data, "code", kAnyTextLength);
    std::int64_t playerId = *ctx.session.playerId();
    auto answer = [&](const char* response, const PromoCode* promo,
                      nlohmann::json reply = nlohmann::json::object()) {
        reply["response"] = response;
        ctx.session.emit("promoCode", reply);
        logLine(spdlog::level::info, "promo_code",
                {{"player", std::to_string(playerId)},
                 {"response", response},
                 {"code", promo ? promo->code : "-"}});
    };
    // Only the table's own text of a code goes further; what the player typed never does.
    const PromoCode* promo = ctx.server.promoCodes().find(entered);
    if (!promo) return answer("wrongCode", nullptr);
    if (!promo->validAt(secondsNow())) return answer("timeWrong", promo);
    // The row keyed by player and code is the one test of "used before", so that no order of
    // arrivals can redeem a code twice.
    if (!ctx.server.gifts().recordRedemption(playerId, promo->code)) {
        return answer("alreadyUsed", promo);
    }
    grantGifts(ctx.server, playerId, promo->gifts);
    answer("true", promo, {{"gifts", giftsJson(promo->gifts)}});
}

}  // namespace

void registerPromoCodeEvents(EventRegistry& registry) {
    registry.add("promoCode", Access::LoggedIn, onPromoCode, EventRegistry::notSaved("promoCode"));
}

}  // namespace wordsky::server
