// Balances and the statistics of the profile page.
#include "server/features/features.h"
#include "server/features/success_rate.h"
#include "server/game_server.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

// Both balances are sent as text. If the player's record is not found, no reply is sent at all.
void onBalances(EventContext& ctx) {
    auto player = ctx.server.players().find(*ctx.session.playerId());
    if (!player) return;
    ctx.session.emit("myTPandRuby",
                     {{"tp", std::to_string(player->tp)}, {"ruby", std::to_string(player->ruby)}});
}

// Merges the player's record with the answer totals and completions of the progress store. As with
// the balances, a missing record ends the handler without a reply.
void onUserProfile(EventContext& ctx) {
    std::int64_t id = *ctx.session.playerId();
    auto player = ctx.server.players().find(id);
    if (!player) return;
    AnswerTotals answers = ctx.server.progress().answerTotals(id);
    int solo = ctx.server.progress().totalCompletions(id);
    // The number of duels is derived from the results: 3 wins, 2 losses and 1 draw make 6, and
    // with 10 solo completions the total of games played is "16".
    int duels = player->duelWins + player->duelLosses + player->duelDraws;
    // Draws count as games played but stay out of the duel rate, so 3 wins, 2 losses and 1 draw
    // give "60", from 3 of 5.
    json profile = {
        {"lp", std::to_string(player->lp)},
        {"tp", std::to_string(player->tp)},
        {"t_kelime", std::to_string(answers.distinctWords)},
        {"t_dogru_sayisi", std::to_string(answers.correct)},
        {"t_yanlis_sayisi", std::to_string(answers.wrong)},
        {"basari_orani", successRateText(answers.correct, answers.wrong)},
        {"toplam_oynanan_oyun", std::to_string(solo + duels)},
        {"galibiyet", std::to_string(player->duelWins)},
        {"maglubiyet", std::to_string(player->duelLosses)},
        {"duello_basari_orani", successRateText(player->duelWins, player->duelLosses)},
        // The duel screen reads the joker counts raw and needs JSON numbers.
        {"joker_ekrankarartma", player->jokerDim},
        {"joker_buz", player->jokerFreeze},
        {"joker_sureuzat", player->jokerTime},
    };
    ctx.session.emit("userProfile", profile);
}

}  // namespace

void registerProfileEvents(EventRegistry& registry) {
    registry.add("getTPandRuby", Access::LoggedIn, onBalances);
    registry.add("userProfile", Access::LoggedIn, onUserProfile);
}

}  // namespace wordsky::server
