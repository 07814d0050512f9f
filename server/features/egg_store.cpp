// The egg store: buying an egg in TP or rubies and opening it at once.
#include "net/failure_answer.h"
#include "server/egg_contents.h"
#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

void grant(GameServer& server, std::int64_t playerId, const EggReward& reward) {
    PlayerStore& players = server.players();
    switch (reward.kind) {
        case EggRewardKind::Tp:
            players.addTp(playerId, reward.amount);
            break;
        case EggRewardKind::Ruby:
            players.addRuby(playerId, reward.amount);
            break;
        case EggRewardKind::JokerDim:
            players.addJokers(playerId, Joker::Dim, reward.amount);
            break;
        case EggRewardKind::JokerFreeze:
            players.addJokers(playerId, Joker::Freeze, reward.amount);
            break;
        case EggRewardKind::JokerTime:
            players.addJokers(playerId, Joker::Time, reward.amount);
            break;
    }
}

/// What the egg-opening popup reads: one record of the egg kind and its rewards in order,
/// amounts as JSON numbers.
json contentsJson(int kind, const std::vector<EggReward>& rewards) {
    json list = json::array();
    for (const EggReward& reward : rewards) {
        list.push_back({{"rewardName", eggRewardName(reward.kind)}, {"amount", reward.amount}});
    }
    return json::array({{{"eggName", std::to_string(kind)}, {"reward", list}}});
}

void onBuyEgg(EventContext& ctx) {
    const std::string currency = requireText(ctx.data, "birim", 8);
    const bool inTp = currency == "tevi";
    if (!inTp && currency != "ruby") throw FieldError{"unknown currency"};
    const int kind = requireInt(ctx.data, "urun", EggOffers::kFirstKind, EggOffers::kLastKind);
    const EggOffer* offer = ctx.server.catalog().eggs.find(kind);
    if (!offer) throw FieldError{"egg kind not on sale"};
    const std::int64_t playerId = *ctx.session.playerId();
    const std::int32_t price = inTp ? offer->tp : offer->ruby;

    std::string response = "true";
    std::string paid = currency;
    if (price == 0) {
        response = "notForSale";
    } else if (ctx.server.gifts().takeEgg(playerId, kind)) {
        // An egg the player was given is opened before one is paid for.
        paid = "gift";
    } else if (!(inTp ? ctx.server.players().spendTp(playerId, price)
                      : ctx.server.players().spendRuby(playerId, price))) {
        response = "notEnough";
    }
    std::vector<EggReward> rewards;
    if (response == "true") {
        rewards = drawEggContents(kind, ctx.server.random());
        for (const EggReward& reward : rewards) grant(ctx.server, playerId, reward);
    } else {
        paid = "-";
    }
    // Balances change in this unit's one transaction; the answer leaves after its commit.
    ctx.session.emit(
        "magazaSatinAlResponse",
        {{"response", response},
         {"birim", currency},
         {"kazanilanlar", rewards.empty() ? json::array() : contentsJson(kind, rewards)}});
    std::string opened;
    for (const EggReward& reward : rewards) {
        if (!opened.empty()) opened += ",";
        opened += std::string(eggRewardName(reward.kind)) + ":" + std::to_string(reward.amount);
    }
    logLine(spdlog::level::info, "egg_buy",
            {{"player", std::to_string(playerId)},
             {"kind", std::to_string(kind)},
             {"currency", currency},
             {"response", response},
             {"paid", paid},
             {"rewards", opened.empty() ? "-" : opened}});
}

}  // namespace

void registerEggStoreEvents(EventRegistry& registry) {
    registry.add("magazaSatinAl", Access::LoggedIn, onBuyEgg, [](const nlohmann::json& request) {
        // The currency goes back as asked only when it is one of the two, as a reply would.
        const auto currency = request.find("birim");
        const bool known = currency != request.end() && currency->is_string() &&
                           (*currency == "tevi" || *currency == "ruby");
        return std::pair{std::string("magazaSatinAlResponse"),
                         nlohmann::json{{"response", net::kNotSaved},
                                        {"birim", known ? currency->get<std::string>() : ""},
                                        {"kazanilanlar", nlohmann::json::array()}}};
    });
}

}  // namespace wordsky::server
