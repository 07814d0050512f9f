// Login, new accounts and the per-connection notices of the session.
#include "server/duel/duel_hall.h"
#include "server/event_fields.h"
#include "server/features/client_version.h"
#include "server/features/features.h"
#include "server/features/nickname.h"
#include "server/game_server.h"
#include "server/languages.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxIdBytes = 128;
constexpr std::size_t kMaxNameBytes = 128;
constexpr std::size_t kMaxTokenBytes = 4096;

/// Optional text: absent is empty; present must be text.
std::string optionalText(const json& data, const std::string& key, std::size_t maxBytes) {
    if (!data.contains(key)) return {};
    return requireText(data, key, maxBytes);
}

/// A display name from a sign-in is only a suggestion for the first nickname; one that would
/// not survive the client's value reading is dropped rather than mangled.
std::string suggestionFrom(const std::string& name) {
    if (name.find_first_of("\"\\") != std::string::npos) return {};
    return name;
}

/// Answers a successful sign-in: the main menu for a known player, the new-player steps for a
/// player without a nickname, and the short answer for a repeated login on one connection.
void answerLogin(EventContext& ctx, PlayerRecord player) {
    bool again = ctx.session.playerId() == player.id;
    ctx.server.bindPlayer(ctx.session, player.id);
    ctx.server.players().touchLogin(player.id);
    // A character that is not in the list (taken out of it, or the first default, which had no
    // picture) would leave every portrait of the player empty: such a player gets the default.
    if (!ctx.server.catalog().characters.find(player.character)) {
        player.character = ctx.server.settings().defaultCharacter;
        ctx.server.players().setCharacter(player.id, player.character);
    }
    const std::string userId = std::to_string(player.id);
    std::string outcome;
    if (player.nickname.empty()) {
        outcome = "trueButNew";
        // The character too, so that a new player's portrait shows from the first menu on.
        ctx.session.emit("loginResponse", {{"response", outcome},
                                           {"userID", userId},
                                           {"username", player.suggestedName},
                                           {"character", player.character}});
    } else if (again) {
        outcome = "goMainMenu";
        ctx.session.emit("loginResponse", {{"response", outcome}, {"character", player.character}});
    } else {
        outcome = "true";
        ctx.session.emit("loginResponse", {{"response", outcome},
                                           {"userID", userId},
                                           {"username", player.nickname},
                                           {"character", player.character}});
    }
    logLine(
        spdlog::level::info, "login",
        {{"session", std::to_string(ctx.session.id())}, {"player", userId}, {"response", outcome}});
}

PlayerRecord findOrCreate(EventContext& ctx, AccountKind kind, const std::string& accountId,
                          const std::string& suggestedName) {
    PlayerStore& players = ctx.server.players();
    if (auto existing = players.findByAccount(kind, accountId)) {
        if (existing->nickname.empty() && !suggestedName.empty()) {
            players.setSuggestedName(existing->id, suggestedName);
            existing->suggestedName = suggestedName;
        }
        return *existing;
    }
    const ServerSettings& s = ctx.server.settings();
    return players.create(kind, accountId, suggestedName,
                          {s.defaultCharacter, s.initialVisionEnergy, s.initialTp, s.initialRuby});
}

void onLogin(EventContext& ctx) {
    const json& d = ctx.data;
    std::string deviceId = requireText(d, "deviceID", kMaxIdBytes);
    std::string version = requireText(d, "applicationVersion", 32);
    std::string accountId = requireText(d, "id", kMaxIdBytes);
    std::string displayName = requireText(d, "username", kMaxNameBytes);
    int native = requireInt(d, "nativeLanguage", 0, kLanguageCount - 1);
    int target = requireInt(d, "targetLanguage", 0, kLanguageCount - 1);
    std::string country = optionalText(d, "country_code", 16);
    std::string region = optionalText(d, "state", 128);
    optionalText(d, "google_or_apple", 32);
    optionalText(d, "underage", 16);
    optionalText(d, "ip", 64);

    if (!versionAtLeast(version, ctx.server.settings().minClientVersion)) {
        ctx.session.emit("loginResponse", {{"response", "versionOutdate"}});
        logLine(spdlog::level::info, "login",
                {{"session", std::to_string(ctx.session.id())},
                 {"response", "versionOutdate"},
                 {"version", version}});
        return;
    }
    bool guest = accountId.empty();
    if (guest && deviceId.empty()) throw FieldError{"a guest login needs a deviceID"};
    AccountKind kind = guest ? AccountKind::Device : AccountKind::GameServices;
    PlayerRecord player = findOrCreate(ctx, kind, guest ? deviceId : accountId,
                                       guest ? "" : suggestionFrom(displayName));

    // The client reports the languages it plays in right now; answers are counted in them.
    PlayerStore& players = ctx.server.players();
    players.setNativeLanguage(player.id, native);
    if (target != kUnlearnableLanguage) players.setTargetLanguage(player.id, target);
    if (!country.empty() && country != "None")
        players.setRegion(player.id, country, region == "None" ? "" : region);
    answerLogin(ctx, *players.find(player.id));
}

void onSocialLogin(EventContext& ctx) {
    const json& d = ctx.data;
    std::string socialId = requireText(d, "fb_id", kMaxIdBytes);
    std::string firstName = requireText(d, "fb_first_name", kMaxNameBytes);
    requireText(d, "fb_last_name", kMaxNameBytes);
    requireText(d, "fb_email", 256);
    requireText(d, "deviceID", kMaxIdBytes);
    if (socialId.empty()) throw FieldError{"field fb_id is empty"};
    PlayerRecord player =
        findOrCreate(ctx, AccountKind::Social, socialId, suggestionFrom(firstName));
    answerLogin(ctx, player);
}

void onNewUser(EventContext& ctx) {
    std::string nickname = requireText(ctx.data, "username", 256);
    int gender = requireInt(ctx.data, "gender", 1, 2);
    std::int64_t playerId = *ctx.session.playerId();
    auto player = ctx.server.players().find(playerId);
    if (!player) throw FieldError{"player vanished"};
    if (!player->nickname.empty()) throw FieldError{"player already has a nickname"};
    auto key = nicknameKey(nickname);
    if (!key || !ctx.server.players().setNickname(playerId, nickname, *key, gender)) {
        ctx.session.emit("loginResponse", {{"response", "alreadyNickname"}});
        ctx.session.refusals().log(spdlog::level::info, "nickname_refused",
                                   {{"session", std::to_string(ctx.session.id())},
                                    {"player", std::to_string(playerId)},
                                    {"reason", key ? "taken" : "invalid"}});
        return;
    }
    // No reply on success: the client goes on to its target-language step by itself.
    logLine(spdlog::level::info, "nickname_set",
            {{"session", std::to_string(ctx.session.id())}, {"player", std::to_string(playerId)}});
}

void onChangeTargetLanguage(EventContext& ctx) {
    int language = requireInt(ctx.data, "targetLanguage", 0, kLanguageCount - 1);
    if (language == kUnlearnableLanguage) throw FieldError{"language 6 cannot be learned"};
    ctx.server.players().setTargetLanguage(*ctx.session.playerId(), language);
}

void onChangeNativeLanguage(EventContext& ctx) {
    int language = requireInt(ctx.data, "nativeLanguage", 0, kLanguageCount - 1);
    ctx.server.players().setNativeLanguage(*ctx.session.playerId(), language);
}

void onPushToken(EventContext& ctx) {
    std::string token = requireText(ctx.data, "fcmToken", kMaxTokenBytes);
    ctx.server.players().setFcmToken(*ctx.session.playerId(), token);
}

void onPlayerEvent(EventContext& ctx) {
    const ServerSettings& s = ctx.server.settings();
    std::string text = requireText(ctx.data, "event", s.maxTrackingEventBytes);
    std::int64_t playerId = *ctx.session.playerId();
    // Tracking is the one thing a client may store freely, so it is what fills a disk.
    if (!ctx.server.trackingQuota().take(playerId)) {
        throw FieldError{"more than " + std::to_string(s.trackingEventsPerMinute) +
                         " tracking events a minute"};
    }
    ctx.server.players().addPlayerEvent(playerId, text);
}

void onCheckConnection(EventContext& ctx) {
    bool known = ctx.session.playerId().has_value();
    ctx.session.emit("checkConnectionResponse", {{"response", known ? "true" : "false"}});
}

void onLeaveGame(EventContext& ctx) {
    ctx.session.setInBackground(true);
    if (auto player = ctx.session.playerId()) ctx.server.duels().background(*player, true);
}

void onBackGame(EventContext& ctx) {
    ctx.session.setInBackground(false);
    if (auto player = ctx.session.playerId()) ctx.server.duels().background(*player, false);
}

}  // namespace

void registerAccountEvents(EventRegistry& registry) {
    // A login that cannot be stored is answered, so that the player is told instead of waiting.
    registry.add("login", Access::Anyone, onLogin, EventRegistry::notSaved("loginResponse"));
    registry.add("fbLogin", Access::Anyone, onSocialLogin,
                 EventRegistry::notSaved("loginResponse"));
    // Its answer is a login answer; "notSaved" lets the new player try the nickname again.
    registry.add("newUserPopup", Access::LoggedIn, onNewUser,
                 EventRegistry::notSaved("loginResponse"));
    registry.add("changeTargetLanguage", Access::LoggedIn, onChangeTargetLanguage);
    registry.add("changeNativeLanguage", Access::LoggedIn, onChangeNativeLanguage);
    registry.add("myFCMToken", Access::LoggedIn, onPushToken);
    registry.add("playerEvent", Access::LoggedIn, onPlayerEvent);
    registry.add("checkConnection", Access::Anyone, onCheckConnection);
    registry.add("iLeaveGame", Access::Anyone, onLeaveGame);
    registry.add("iBackGame", Access::Anyone, onBackGame);
}

}  // namespace wordsky::server
