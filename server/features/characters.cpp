// Characters: the owned list, putting one into use and buying one.
#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

/// The longest character name the list allows.
constexpr std::size_t kMaxCharacterNameBytes = 32;

/// The character of the list that the event names; an unknown name is refused (one line, no
/// answer), so that only the list's own text of a name reaches a statement.
const CharacterOffer& namedCharacter(EventContext& ctx) {
    const std::string name = requireText(ctx.data, "characterName", kMaxCharacterNameBytes);
    const CharacterOffer* character = ctx.server.catalog().characters.find(name);
    if (!character) throw FieldError{"unknown character"};
    return *character;
}

/// Every player owns the default character; the others once bought.
bool owns(EventContext& ctx, std::int64_t playerId, const CharacterOffer& character) {
    return character.name == ctx.server.settings().defaultCharacter ||
           ctx.server.ownedCharacters().owns(playerId, character.name);
}

void onOwnedList(EventContext& ctx) {
    const std::int64_t playerId = *ctx.session.playerId();
    json list = json::array();
    for (const CharacterOffer& character : ctx.server.catalog().characters.characters()) {
        if (owns(ctx, playerId, character)) list.push_back({{"name", character.name}});
    }
    ctx.session.emit("sahipOldugunKarakterler", {{"karakterListesi", list}});
}

void onUse(EventContext& ctx) {
    const CharacterOffer& character = namedCharacter(ctx);
    const std::int64_t playerId = *ctx.session.playerId();
    auto player = ctx.server.players().find(playerId);
    if (!player) throw FieldError{"player vanished"};
    const char* response = "true";
    if (!owns(ctx, playerId, character)) {
        response = "notOwned";
    } else if (player->character == character.name) {
        response = "already";
    } else {
        ctx.server.players().setCharacter(playerId, character.name);
    }
    ctx.session.emit("karakterKullanResponse",
                     {{"response", response}, {"characterName", character.name}});
    logLine(spdlog::level::info, "character_use",
            {{"player", std::to_string(playerId)},
             {"character", character.name},
             {"response", response}});
}

/// Pays for `character`: its TP price while the player has that many, else its ruby price
/// while the player has that many; a price of 0 is no offer in that currency, and a character
/// without any price is free. The currency paid in, or nullptr when the player cannot pay.
const char* pay(EventContext& ctx, std::int64_t playerId, const CharacterOffer& character) {
    PlayerStore& players = ctx.server.players();
    if (character.tp == 0 && character.ruby == 0) return "free";
    if (character.tp > 0 && players.spendTp(playerId, character.tp)) return "tevi";
    if (character.ruby > 0 && players.spendRuby(playerId, character.ruby)) return "ruby";
    return nullptr;
}

void onBuy(EventContext& ctx) {
    const CharacterOffer& character = namedCharacter(ctx);
    const std::int64_t playerId = *ctx.session.playerId();
    const char* response = "true";
    const char* currency = "-";
    if (owns(ctx, playerId, character)) {
        response = "already";
    } else if (const char* paid = pay(ctx, playerId, character)) {
        currency = paid;
        ctx.server.ownedCharacters().addOwned(playerId, character.name);
    } else {
        response = "notEnough";
    }
    auto player = ctx.server.players().find(playerId);
    if (!player) throw FieldError{"player vanished"};
    ctx.session.emit("karakterSatinalResponse",
                     {{"response", response}, {"newTP", std::to_string(player->tp)}});
    logLine(spdlog::level::info, "character_buy",
            {{"player", std::to_string(playerId)},
             {"character", character.name},
             {"response", response},
             {"currency", currency}});
}

}  // namespace

void registerCharacterEvents(EventRegistry& registry) {
    registry.add("sahipOlduguKarakterListesiGetir", Access::LoggedIn, onOwnedList);
    registry.add("karakterKullan", Access::LoggedIn, onUse);
    registry.add("karakterSatinal", Access::LoggedIn, onBuy,
                 EventRegistry::notSaved("karakterSatinalResponse", {{"newTP", ""}}));
}

}  // namespace wordsky::server
