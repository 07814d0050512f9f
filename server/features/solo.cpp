// Single-player progress: the episode map, answers, completions and the word portfolio.
#include "server/event_fields.h"
#include "server/features/episode_unlocks.h"
#include "server/features/features.h"
#include "server/features/rating_prompt.h"
#include "server/features/task_progress.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

/// TP earned per star of a won episode (the end popup shows stars × 50).
constexpr int kTpPerStar = 50;

// Works the unlocks out from the store on each call and caches nothing, so the episode map and the
// lock check in onEpisodeComplete follow the same rule on current data.
Unlocks currentUnlocks(GameServer& server, std::int64_t playerId) {
    ProgressStore& p = server.progress();
    return unlocksFor(server.words(), p.episodes(playerId), p.unlockedCategories(playerId),
                      p.unlockedEpisodes(playerId));
}

// Shifts indices counted from 0 to ids counted from 1: {0, 4} becomes [{"id": 1}, {"id": 5}].
json idList(const std::vector<int>& zeroBased) {
    json list = json::array();
    for (int id : zeroBased) list.push_back({{"id", id + 1}});
    return list;
}

// The reply uses two numberings: episodePlayed carries the episode id as stored, while both
// unlocked lists pass through idList and are one higher.
void onPlayedEpisodes(EventContext& ctx) {
    std::int64_t id = *ctx.session.playerId();
    json played = json::array();
    for (const EpisodeResult& r : ctx.server.progress().episodes(id)) {
        played.push_back(
            {{"episodeID", r.episodeId}, {"time", r.lastCompletedAt}, {"star", r.bestStar}});
    }
    Unlocks unlocks = currentUnlocks(ctx.server, id);
    ctx.session.emit("PlayedEpisode", {{"episodePlayed", played},
                                       {"unlockedCategorys", idList(unlocks.categories)},
                                       {"unlockedEpisodes", idList(unlocks.episodes)}});
}

/// The words the client plays in `episodeId`, found as the client's word database finds them:
/// the first list of that episode, else the first list of all.
const std::vector<int>& episodeWordsOf(const WordCatalog& words, int episodeId) {
    // Static, so that the reference returned for a catalogue without lists stays valid after the
    // call.
    static const std::vector<int> none;
    const auto& lists = words.episodeWords();
    for (const WordCatalog::EpisodeWords& list : lists)
        if (list.episodeId == episodeId) return list.words;
    return lists.empty() ? none : lists.front().words;
}

// Validates first and writes afterwards. The quota is taken as the last check, so an answer with
// an unknown word id uses none of it.
void countSingleAnswer(EventContext& ctx, bool correct) {
    const int wordCount = static_cast<int>(ctx.server.words().words().size());
    int wordId = requireInt(ctx.data, "kelime_id", 0, wordCount - 1);
    // An id within the range can still have no word behind it, so the lookup is tested as well.
    if (!ctx.server.words().word(wordId)) throw FieldError{"no such word"};
    std::int64_t id = *ctx.session.playerId();
    auto player = ctx.server.players().find(id);
    if (!player) return;
    if (!ctx.server.singleAnswerQuota().take(id)) {
        throw FieldError{"more than " +
                         std::to_string(ctx.server.settings().singleAnswersPerMinute) +
                         " single-player answers in a minute"};
    }
    // Has to be read before countAnswer stores this answer. Afterwards the word would already
    // count as answered right, and WordsLearned would not grow.
    const bool firstRight = correct && !ctx.server.progress().wordAnsweredRight(id, wordId);
    ctx.server.progress().countAnswer(id, PlayMode::Single, wordId, player->targetLanguage,
                                      correct);
    // Adds the answer to the session's solo run, the evidence onEpisodeComplete later checks a
    // claimed win against.
    ctx.session.recordSoloAnswer(wordId, correct);
    if (correct) countTaskProgress(ctx.server, id, TaskCounter::CorrectAnswers);
    if (firstRight) countTaskProgress(ctx.server, id, TaskCounter::WordsLearned);
}

// Accepts a win only if the episode is open to the player and the session's answers support the
// claimed stars. Both refusals throw before anything is stored or the run is cleared.
void onEpisodeComplete(EventContext& ctx) {
    const int episodeCount = static_cast<int>(ctx.server.words().episodes().size());
    int episodeId = requireInt(ctx.data, "episodeID", 0, episodeCount - 1);
    int star = requireInt(ctx.data, "star", 1, 3);
    std::int64_t id = *ctx.session.playerId();
    ProgressStore& progress = ctx.server.progress();
    // Evaluated before the win is recorded, so the claimed win cannot help to unlock its own
    // episode.
    if (!episodePlayable(ctx.server.words(), progress.episodes(id), currentUnlocks(ctx.server, id),
                         episodeId)) {
        throw FieldError{"episode " + std::to_string(episodeId) + " is locked"};
    }
    // The client draws the rounds itself; what it answered is what the claim is held against.
    if (auto why =
            ctx.session.soloRun().refusal(episodeWordsOf(ctx.server.words(), episodeId), star)) {
        throw FieldError{"episode " + std::to_string(episodeId) + " not won: " + *why};
    }
    // Uses up the answers, so that one run pays for one win: a repeated episodeComplete without
    // new answers is held against a cleared run.
    ctx.session.clearSoloRun();
    int best = progress.recordEpisodeWin(id, episodeId, star);
    countTaskProgress(ctx.server, id, TaskCounter::EpisodesWon);
    // Pays for the stars of this win, not for the best result or the improvement on it: 2 stars
    // earn 100 TP, even when the episode was won with 3 before.
    std::int64_t tp = ctx.server.players().addTp(id, static_cast<std::int64_t>(star) * kTpPerStar);
    logLine(spdlog::level::info, "episode_complete",
            {{"player", std::to_string(id)},
             {"episode", std::to_string(episodeId)},
             {"star", std::to_string(star)},
             {"best", std::to_string(best)},
             {"tp", std::to_string(tp)}});
    // Comes after recordEpisodeWin because the prompt depends on the number of wins, which should
    // include this one.
    maybeAskForRating(ctx.server, ctx.session, id);
}

json portfolioList(const std::vector<PortfolioEntry>& entries) {
    json list = json::array();
    for (const PortfolioEntry& e : entries) {
        list.push_back({{"kelime_id", e.wordId},
                        {"language_id", e.languageId},
                        {"dogru", e.correct},
                        {"yanlis", e.wrong}});
    }
    return list;
}

// Answers are kept apart by play mode. countSingleAnswer feeds the Single list, and both lists are
// sent in the same shape.
void onPortfolio(EventContext& ctx) {
    std::int64_t id = *ctx.session.playerId();
    ProgressStore& p = ctx.server.progress();
    ctx.session.emit("Portfolyo",
                     {{"singlePortfolyo", portfolioList(p.portfolio(id, PlayMode::Single))},
                      {"multiPortfolyo", portfolioList(p.portfolio(id, PlayMode::Duel))}});
}

}  // namespace

// Right and wrong answers arrive as separate events. The lambdas join them in one handler, so the
// outcome is given by the event name and not by a field of the data.
void registerSoloEvents(EventRegistry& registry) {
    registry.add("getPlayedEpisode", Access::LoggedIn, onPlayedEpisodes);
    registry.add("iClickedSingleTrue", Access::LoggedIn,
                 [](EventContext& ctx) { countSingleAnswer(ctx, true); });
    registry.add("iClickedSingleFalse", Access::LoggedIn,
                 [](EventContext& ctx) { countSingleAnswer(ctx, false); });
    registry.add("episodeComplete", Access::LoggedIn, onEpisodeComplete);
    registry.add("getPortfolyo", Access::LoggedIn, onPortfolio);
}

}  // namespace wordsky::server
