// Changing the nickname from the profile: the first changes are free, later ones cost rubies.
#include <algorithm>
#include <stdexcept>

#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/features/nickname.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

int freeChangesLeft(const ServerSettings& settings, const PlayerRecord& player) {
    return std::max(0, settings.freeNicknameChanges - player.nicknameChanges);
}

PlayerRecord playerWithNickname(EventContext& ctx) {
    auto player = ctx.server.players().find(*ctx.session.playerId());
    if (!player) throw FieldError{"player vanished"};
    // The first nickname is chosen at login (newUserPopup), not here.
    if (player->nickname.empty()) throw FieldError{"player has no nickname yet"};
    return *player;
}

void onChangeNicknameFree(EventContext& ctx) {
    PlayerRecord player = playerWithNickname(ctx);
    ctx.session.emit(
        "changeNickFree",
        {{"changeNickFree", std::to_string(freeChangesLeft(ctx.server.settings(), player))}});
}

void onChangeNickname(EventContext& ctx) {
    std::string nickname = requireText(ctx.data, "nickname", kAnyTextLength);
    PlayerRecord player = playerWithNickname(ctx);
    auto answer = [&](const char* response, const char* reason) {
        ctx.session.emit("changedNickname", {{"response", response}});
        logLine(
            spdlog::level::info, "nickname_change",
            {{"player", std::to_string(player.id)}, {"response", response}, {"reason", reason}});
    };
    // The rules of the first nickname, checked before the text goes anywhere near the store.
    // Its own word: "alreadyNickname" means a name that is taken.
    auto key = nicknameKey(nickname);
    if (!key) return answer("invalidNickname", "invalid");
    if (nickname == player.nickname) return answer("alreadyNickname", "unchanged");
    PlayerStore& players = ctx.server.players();
    if (players.nicknameTaken(*key, player.id)) return answer("alreadyNickname", "taken");
    const ServerSettings& settings = ctx.server.settings();
    bool free = freeChangesLeft(settings, player) > 0;
    if (!free && !players.spendRuby(player.id, settings.nicknameChangePrice)) {
        return answer("elmasNotEnough", "rubies");
    }
    if (!players.changeNickname(player.id, nickname, *key)) {
        throw std::runtime_error("nickname taken after the check");
    }
    answer("true", free ? "free" : "paid");
}

}  // namespace

void registerNicknameChangeEvents(EventRegistry& registry) {
    registry.add("getChangeNicknameFree", Access::LoggedIn, onChangeNicknameFree);
    registry.add("changeNickname", Access::LoggedIn, onChangeNickname,
                 EventRegistry::notSaved("changedNickname"));
}

}  // namespace wordsky::server
