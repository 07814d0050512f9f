// The first-run tutorial status and the rating prompt.
#include "server/event_fields.h"
#include "server/features/features.h"
#include "server/features/rating_prompt.h"
#include "server/game_server.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

/// The tutorials the client knows; 1 is the first-run tour of the main menu.
constexpr int kTutorialIds[] = {1};

// The table is the single source of what exists, so a tutorial added there is reported by
// onTutorialStatus and accepted by onTutorialCompleted with no other change.
bool knownTutorial(int id) {
    for (int known : kTutorialIds) {
        if (known == id) return true;
    }
    return false;
}

void onTutorialStatus(EventContext& ctx) {
    // Dereferencing playerId() relies on Access::LoggedIn in registerTutorialEvents: dispatch
    // refuses the event when the session has no player.
    std::int64_t id = *ctx.session.playerId();
    json list = json::array();
    for (int tutorial : kTutorialIds) {
        list.push_back({{"id", tutorial},
                        {"completed", ctx.server.progress().tutorialCompleted(id, tutorial)}});
    }
    ctx.session.emit("tutorialStatus", {{"tutorialStatus", list}});
}

void onTutorialCompleted(EventContext& ctx) {
    int tutorial = requireInt(ctx.data, "id", 1, 1000);
    // The range check above is wider than the table, so an id such as 7 passes it and is refused
    // here, before anything is stored.
    if (!knownTutorial(tutorial)) throw FieldError{"unknown tutorial"};
    ctx.server.progress().completeTutorial(*ctx.session.playerId(), tutorial);
}

void onRate(EventContext& ctx) {
    // Positive stars and -2 silence maybeAskForRating for good, while -1 leaves later prompts
    // possible.
    int star = requireInt(ctx.data, "star", -2, 5);
    if (star == 0) throw FieldError{"field star is out of range"};
    std::int64_t id = *ctx.session.playerId();
    ctx.server.players().setRating(id, star, ctx.server.progress().totalCompletions(id));
}

}  // namespace

void maybeAskForRating(GameServer& server, Session& session, std::int64_t playerId) {
    auto player = server.players().find(playerId);
    if (!player) return;
    if (player->rating > 0 || player->rating == -2) return;
    int wins = server.progress().totalCompletions(playerId);
    bool askedBefore = player->ratingAskedAt > 0;
    // ratingAskedAt is a count of completions, not a time, and 0 reads as never asked. A player
    // asked at 40 is due again at 40 + kWinsBetweenRatingPrompts.
    int due =
        askedBefore ? player->ratingAskedAt + kWinsBetweenRatingPrompts : kWinsBeforeRatingPrompt;
    if (wins < due) return;
    // Stores the actual count rather than the due one, so the next interval runs from the prompt
    // really shown.
    server.players().setRatingAskedAt(playerId, wins);
    session.emit("showRatePopup");
}

void registerTutorialEvents(EventRegistry& registry) {
    registry.add("getTutorialStatus", Access::LoggedIn, onTutorialStatus);
    registry.add("tutorialCompleted", Access::LoggedIn, onTutorialCompleted);
    registry.add("rate_app", Access::LoggedIn, onRate);
}

}  // namespace wordsky::server
