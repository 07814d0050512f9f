/*
 * Runs a duel as a state machine that goes from waiting for both sides, through the countdown and
 * the words, to its end. Player events and timer wake-ups work on the same state_: they call
 * remember() before the first change, and apart from leave() they finish with rearm(), which sets
 * the one timer to the next thing due. Ticks drive the countdown, the duel clock and the wait for
 * a missing player, while word deadlines, bot answers and new words have their own due times.
 * Human answers, bot answers and misses meet in judge(), and results go out through finish().
 */
#include "server/duel/duel.h"

#include <algorithm>

#include "server/duel/duel_hall.h"
#include "server/duel/duel_rules.h"
#include "server/event_fields.h"
#include "server/game_server.h"
#include "server/log.h"

namespace wordsky::server {

namespace {

using nlohmann::json;

const char* verdictEvent(Duel::Verdict verdict) {
    switch (verdict) {
        case Duel::Verdict::Right:
            return "earnSuccessWord";
        case Duel::Verdict::Wrong:
            return "earnFailWord";
        case Duel::Verdict::Missed:
            return "earnTimeoutWord";
    }
    return "earnTimeoutWord";
}

const char* jokerEvent(JokerKind kind) {
    switch (kind) {
        case JokerKind::Dim:
            return "OzelGuc_EkranKarartma";
        case JokerKind::Freeze:
            return "OzelGuc_KelimeBuz";
        case JokerKind::Time:
            return "OzelGuc_SureUzat";
    }
    return "";
}

std::size_t index(JokerKind kind) {
    return static_cast<std::size_t>(kind);
}

/// Countdown events after "go3", one a tick.
const char* const kCountdown[] = {"go2", "go1", "go"};

}  // namespace

// state_ is filled in before rearm(), which reads nextTickAt. With a bot on one side, the human's
// ready() alone starts the countdown.
Duel::Duel(DuelHall& hall, std::int64_t id, std::array<DuelSeat, 2> seats)
    : hall_(hall),
      id_(id),
      seats_(std::move(seats)),
      timer_(hall.server(), "duel:" + std::to_string(id)) {
    const DuelTiming& t = hall_.timing();
    state_.readyLeft = t.waitTicks;
    state_.nextTickAt = Clock::now() + t.tick;
    // The bot's screen is always up.
    for (int s = 0; s < 2; ++s) side(s).ready = isBot(s);
    rearm();
}

// Callers must check for -1 before using the result, since the other methods take the side as an
// array index.
int Duel::sideOf(std::int64_t playerId) const {
    if (seats_[0].playerId == playerId) return 0;
    if (seats_[1].playerId == playerId) return 1;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The players' events

void Duel::ready(int s) {
    if (state_.phase != Phase::WaitingReady) throw FieldError{"the duel has already begun"};
    if (side(s).ready) throw FieldError{"already ready"};
    // Comes after the checks and before the first change: a refused event registers no undo, and
    // the copy still holds the old state.
    remember();
    side(s).ready = true;
    if (side(0).ready && side(1).ready) beginCountdown(Clock::now());
    rearm();
}

// There is no check for a pause here. An answer given during one is scored, but judge() holds the
// verdict back until resume().
void Duel::answer(int s, int wordId) {
    if (state_.phase != Phase::Playing || !state_.wordOpen) throw FieldError{"no word is in play"};
    if (side(s).answered) throw FieldError{"the word is already answered"};
    if (wordId != -1 && !state_.words.shows(wordId))
        throw FieldError{"the word is not one of the round's pictures"};
    remember();
    judge(s, wordId, Clock::now());
    rearm();
}

void Duel::readyForNextWord(int s) {
    if (state_.phase != Phase::Playing || !state_.wordOpen) throw FieldError{"no word is in play"};
    const SideState& me = side(s);
    // A held verdict has not been sent yet, so the side cannot have shown it.
    if (!me.answered || me.verdictHeld) throw FieldError{"the word has no verdict yet"};
    if (me.readyForNext) throw FieldError{"already ready for the next word"};
    remember();
    markReadyForNext(s, Clock::now());
    rearm();
}

void Duel::playJoker(int s, JokerKind kind) {
    if (state_.phase != Phase::Playing || state_.paused)
        throw FieldError{"jokers are played only while the duel runs"};
    if (side(s).jokerUsed[index(kind)]) throw FieldError{"joker already used in this duel"};
    // Last of the checks because it takes a joker from the player's stock; a refusal by an earlier
    // check costs nothing. A bot has no stock to draw on.
    if (!isBot(s) && !hall_.server().players().useJoker(seat(s).playerId, kind))
        throw FieldError{"joker not owned"};
    remember();
    applyJoker(s, kind);
    rearm();
}

void Duel::sendEmoji(int s, int emojiId) const {
    send(1 - s, "takeEmoji", {{"emojiID", std::to_string(emojiId)}});
}

void Duel::leave(int s) {
    remember();
    logLine(spdlog::level::info, "duel_left",
            {{"duel", std::to_string(id_)}, {"player", std::to_string(seat(s).playerId)}});
    // No phase is required, so leaving while the duel still waits for both sides also counts as a
    // loss.
    finish(s, false);
}

void Duel::goneAway(int s) {
    // A repeated report is ignored; otherwise it would refill awayLeft and extend the wait.
    if (side(s).away) return;
    remember();
    SideState& me = side(s);
    me.away = true;
    me.awayLeft = hall_.timing().waitTicks;
    // Before the countdown there is nothing to stop: the wait for both to be ready runs on.
    if (state_.phase == Phase::Countdown || state_.phase == Phase::Playing) {
        // If the other side went away first, the duel is already paused, and pausing again would
        // overwrite pausedAt and lose the time stopped so far.
        if (!state_.paused) pause(Clock::now());
        if (!side(1 - s).away)
            send(1 - s, "opponentWaitingCountdown", {{"timeleft", std::to_string(me.awayLeft)}});
    }
    rearm();
}

void Duel::cameBack(int s, bool reconnected) {
    remember();
    side(s).away = false;
    const auto now = Clock::now();
    if (!state_.paused) {
        // The duel never stopped for this side; its screen stopped itself when its connection
        // dropped, and only a resume starts it again.
        send(s, "gameResume");
        if (reconnected) resendState(s);
    } else if (side(1 - s).away) {
        // Now this side waits for the other.
        send(s, "gamePause");
        send(s, "opponentWaitingCountdown", {{"timeleft", std::to_string(side(1 - s).awayLeft)}});
    } else {
        // Read before resume(), which sends the held verdict and clears the flag. resendState()
        // needs the old value so as not to send the same verdict twice.
        const bool held = side(s).verdictHeld;
        resume(now);
        if (reconnected) resendState(s, held);
    }
    rearm();
}

// ---------------------------------------------------------------------------------------------
// Pacing

void Duel::remember() {
    // The whole state is copied by value, so a new field in State is covered by the undo without
    // further work. What lies outside state_ is not restored here.
    hall_.server().onRollback([this, kept = state_] {
        state_ = kept;
        rearm(true);
    });
}

void Duel::rearm(bool afterFailure) {
    if (state_.phase == Phase::Over) return timer_.cancel();
    // The earliest due time wins: with a tick due in 0.8 s and a new word in 0.5 s, the timer is
    // set to 0.5 s. During a pause the tick alone counts, because the word's times are frozen
    // until resume() moves them.
    Clock::time_point due = state_.nextTickAt;
    if (state_.phase == Phase::Playing && !state_.paused) {
        if (state_.newWordDueAt) due = std::min(due, *state_.newWordDueAt);
        // Once both sides have answered, the deadline has nothing left to do. Counting it after it
        // passed would give a wait of zero over and over until the next word opens.
        if (state_.wordOpen && !(side(0).answered && side(1).answered))
            due = std::min(due, state_.wordDeadlineAt);
        for (const SideState& s : state_.sides) {
            if (s.botDueAt) due = std::min(due, *s.botDueAt);
        }
    }
    const auto now = Clock::now();
    Clock::duration wait = std::max(due - now, Clock::duration::zero());
    // A unit that failed (the disk, most likely) is tried again a tick later, not at once.
    if (afterFailure) wait = std::max(wait, hall_.timing().tick);
    timer_.start(wait, [this] { onTimer(); });
}

void Duel::onTimer() {
    remember();
    const auto now = Clock::now();
    if (state_.phase == Phase::Playing && !state_.paused) {
        if (state_.newWordDueAt && now >= *state_.newWordDueAt) {
            openWord(now, false);
        } else if (state_.wordOpen) {
            // Bots go before the deadline check. A bot answer pushed back to the deadline itself
            // is then still played, not turned into a miss.
            for (int s = 0; s < 2; ++s) {
                if (side(s).botDueAt && now >= *side(s).botDueAt) botAnswer(s, now);
            }
            if (now >= state_.wordDeadlineAt) {
                for (int s = 0; s < 2; ++s) {
                    if (!side(s).answered) judge(s, -1, now);
                }
            }
        }
    }
    if (state_.phase != Phase::Over && now >= state_.nextTickAt) {
        // Counted from the planned time, not from now, so small delays do not add up. With a tick
        // of 1000 ms planned for 5000 and handled at 5030, the next is at 6000; handled at 9200,
        // it is at 10200.
        state_.nextTickAt += hall_.timing().tick;
        // A loop that fell far behind (a stopped process) does not replay the ticks it missed.
        if (state_.nextTickAt <= now) state_.nextTickAt = now + hall_.timing().tick;
        onTick(now);
    }
    rearm();
}

void Duel::onTick(Clock::time_point now) {
    switch (state_.phase) {
        case Phase::WaitingReady:
            if (--state_.readyLeft <= 0) readyTimeout();
            return;
        case Phase::Countdown:
            // A paused tick goes to the missing player's countdown instead, so neither the
            // countdown nor the duel clock moves.
            if (state_.paused) return awayTick();
            // Steps 0, 1 and 2 send "go2", "go1" and "go"; the tick after that opens the first
            // word, four ticks after "go3".
            if (state_.countdownStep < 3) {
                sendBoth(kCountdown[state_.countdownStep++]);
                return;
            }
            state_.phase = Phase::Playing;
            state_.clockLeft = hall_.timing().lengthTicks;
            openWord(now, true);
            sendTimeLeft();
            return;
        case Phase::Playing:
            if (state_.paused) return awayTick();
            --state_.clockLeft;
            sendTimeLeft();
            // The last tick takes the clock from 1 to 0, shows 0 on the screens and ends the duel
            // with no loser named, so the scores decide.
            if (state_.clockLeft <= 0) finish(-1, false);
            return;
        case Phase::Over:
            return;
    }
}

void Duel::beginCountdown(Clock::time_point now) {
    state_.phase = Phase::Countdown;
    state_.countdownStep = 0;
    // Restarts the tick from this moment, so that "go3" stands for a full tick however late in the
    // old one the second side got ready.
    state_.nextTickAt = now + hall_.timing().tick;
    sendBoth("go3");
    // goneAway() does not pause a duel that is still waiting, so a side that left after getting
    // ready is caught here. Its awayLeft has not run down yet and starts counting now.
    if (side(0).away || side(1).away) pause(now);
}

void Duel::openWord(Clock::time_point now, bool first) {
    const DuelTiming& t = hall_.timing();
    state_.words = hall_.drawWords(state_.usedRight);
    // The list grows with each word and is handed to the next draw.
    state_.usedRight.push_back(state_.words.right);
    state_.wordOpen = true;
    state_.wordOpenedAt = now;
    state_.wordPausedFor = Clock::duration::zero();
    state_.wordDeadlineAt = now + t.ticks(t.wordTicks);
    // Without this the due time would stay in the past and onTimer() would open another word at
    // its next wake-up.
    state_.newWordDueAt.reset();
    // Just the fields of the current word are reset; scores, used jokers and the list of answers
    // last for the whole duel.
    for (int s = 0; s < 2; ++s) {
        SideState& me = side(s);
        me.answered = false;
        me.readyForNext = false;
        me.verdictHeld = false;
        me.botDueAt.reset();
        if (isBot(s)) {
            // The bot's delay and whether it will be right are settled when the word opens;
            // botAnswer() carries the plan out later.
            BotAnswer plan = planBotAnswer(*seat(s).bot, t.wordTicks, hall_.random());
            me.botDueAt = now + t.ticks(plan.delayTicks);
            me.botRight = plan.right;
        }
    }
    // "start" also tells the screen that the duel has begun; "newWord" only shows a word.
    sendBoth(first ? "start" : "newWord", wordsPayload());
}

void Duel::judge(int s, int wordId, Clock::time_point now) {
    SideState& me = side(s);
    me.answered = true;
    // The planned answer is used up; left in place, it would have the bot answer the same word
    // again.
    me.botDueAt.reset();
    const DuelWords& words = state_.words;
    if (wordId == -1) {
        me.verdict = Verdict::Missed;
    } else {
        me.verdict = wordId == words.right ? Verdict::Right : Verdict::Wrong;
    }
    if (me.verdict == Verdict::Right) {
        // Paused time does not count against the player: a word opened at 0 s, paused for 4 s and
        // answered at 9 s took 5 s. wordPausedFor grows only at a resume, so a pause still running
        // is added here.
        Clock::duration paused = state_.wordPausedFor;
        if (state_.paused) paused += now - state_.pausedAt;
        const auto elapsed = now - state_.wordOpenedAt - paused;
        const auto wordTime = hall_.timing().ticks(hall_.timing().wordTicks);
        me.score += pointsForRightAnswer(std::chrono::duration<double>(elapsed).count(),
                                         std::chrono::duration<double>(wordTime).count());
        ++me.right;
    } else {
        // A miss counts as wrong too, both here and in the answer list.
        ++me.wrong;
    }
    // Stores the right word of the round, not the one that was picked.
    me.answers.push_back({words.right, me.verdict == Verdict::Right});
    // A screen that is paused only resets its pictures on a verdict and would never move on.
    if (state_.paused) {
        me.verdictHeld = true;
    } else {
        sendVerdict(s);
    }
    sendScores();
    // A bot has no verdict to show, so it is ready for the next word at once and the human sets
    // the pace.
    if (isBot(s)) markReadyForNext(s, now);
}

void Duel::markReadyForNext(int s, Clock::time_point now) {
    side(s).readyForNext = true;
    if (side(0).readyForNext && side(1).readyForNext) {
        // Half a tick for the verdict card of whoever was ready last.
        state_.newWordDueAt = now + hall_.timing().ticks(0.5);
    }
}

void Duel::botAnswer(int s, Clock::time_point now) {
    SideState& me = side(s);
    // The joker comes before the bot's own answer, so it takes effect while the other side may
    // still be choosing.
    if (auto joker = chooseBotJoker(*seat(s).bot, me.jokerUsed, hall_.random())) {
        applyJoker(s, *joker);
    }
    const DuelWords& w = state_.words;
    int pick = w.right;
    // A bot planned to be wrong picks one of the two wrong words with equal chance.
    if (!me.botRight) pick = std::bernoulli_distribution(0.5)(hall_.random()) ? w.wrong1 : w.wrong2;
    judge(s, pick, now);
}

// Shared by both kinds of player; whether the joker may be played must be settled before the call.
void Duel::applyJoker(int s, JokerKind kind) {
    side(s).jokerUsed[index(kind)] = true;
    send(1 - s, jokerEvent(kind));
    SideState& other = side(1 - s);
    if (kind == JokerKind::Time) {
        // The clock belongs to the duel, so the extra ticks are gained by both sides.
        state_.clockLeft += kJokerExtraTicks;
        sendTimeLeft();
    } else if (other.botDueAt) {
        // A bot has no screen to hinder, so its pending answer is delayed instead, up to the
        // deadline: due in 3 ticks with a delay of 2 and a deadline in 4, it answers in 4. A bot
        // that has already answered has no due time and is unaffected.
        auto later = *other.botDueAt + hall_.timing().ticks(botHindranceTicks(kind));
        other.botDueAt = std::min(later, state_.wordDeadlineAt);
    }
    logLine(spdlog::level::info, "duel_joker",
            {{"duel", std::to_string(id_)},
             {"player", std::to_string(seat(s).playerId)},
             {"joker", jokerEvent(kind)}});
}

// Must not be called on a paused duel, since pausedAt has to keep the start of the pause.
void Duel::pause(Clock::time_point now) {
    state_.paused = true;
    state_.pausedAt = now;
    sendBoth("gamePause");
}

void Duel::resume(Clock::time_point now) {
    // A deadline at 10 s with a pause from 6 s to 9 s moves to 13 s. wordOpenedAt stays put,
    // because judge() subtracts wordPausedFor instead, and nextTickAt stays because ticks run on
    // during a pause.
    const Clock::duration stopped = now - state_.pausedAt;
    state_.paused = false;
    // The word's time, the bot's answer and the next word wait as long as the pause lasted.
    state_.wordDeadlineAt += stopped;
    state_.wordPausedFor += stopped;
    if (state_.newWordDueAt) *state_.newWordDueAt += stopped;
    for (SideState& s : state_.sides) {
        if (s.botDueAt) *s.botDueAt += stopped;
    }
    // Goes out before the held verdicts, because a screen that is still paused would not move on
    // after one.
    sendBoth("gameResume");
    for (int s = 0; s < 2; ++s) {
        if (!side(s).verdictHeld) continue;
        side(s).verdictHeld = false;
        sendVerdict(s);
    }
}

void Duel::awayTick() {
    // Both sides are counted down before anything is decided, so two that run out on the same tick
    // draw. Otherwise the first to run out loses, even if the other is away as well.
    bool expired[2] = {false, false};
    for (int s = 0; s < 2; ++s) {
        SideState& me = side(s);
        if (!me.away) continue;
        --me.awayLeft;
        if (!side(1 - s).away)
            send(1 - s, "opponentWaitingCountdown",
                 {{"timeleft", std::to_string(std::max(me.awayLeft, 0))}});
        expired[s] = me.awayLeft <= 0;
    }
    if (expired[0] && expired[1]) return finish(-1, true);
    if (expired[0]) return finish(0, false);
    if (expired[1]) return finish(1, false);
}

void Duel::readyTimeout() {
    // One side ready and there, the other never came: a win for the one who did.
    for (int s = 0; s < 2; ++s) {
        // A bot is ready from the start, so a human who never gets ready loses to it.
        if (side(s).ready && !side(s).away && !side(1 - s).ready) return finish(1 - s, false);
    }
    // Reached when neither side was both ready and present, for example when the ready one had
    // gone away.
    abandon();
}

void Duel::resendState(int s, bool verdictJustSent) {
    if (state_.phase == Phase::Playing && state_.wordOpen) {
        const SideState& me = side(s);
        if (!me.answered) {
            // "start" rather than "newWord": a screen that missed the start needs it to play.
            send(s, "start", wordsPayload());
        } else if (!me.readyForNext && !verdictJustSent) {
            // The verdict may have been lost with the old connection, and without it the side
            // would not report that it is ready, which the next word waits for.
            sendVerdict(s);
        }
        sendScoresTo(s);
        send(s, "timeLeft", {{"time", std::to_string(std::max(state_.clockLeft, 0))}});
    }
}

// ---------------------------------------------------------------------------------------------
// The end

void Duel::finish(int loser, bool bothLeft) {
    DuelResult result;
    for (int s = 0; s < 2; ++s) {
        const SideState& me = side(s);
        DuelSideResult& r = result.sides[static_cast<std::size_t>(s)];
        r.playerId = seat(s).playerId;
        r.bot = isBot(s);
        r.name = seat(s).name;
        r.targetLanguage = seat(s).targetLanguage;
        r.score = me.score;
        r.right = me.right;
        r.wrong = me.wrong;
        r.answers = me.answers;
        r.left = bothLeft || loser == s;
        r.opponentLeft = bothLeft || loser == 1 - s;
    }
    auto& [first, second] = result.sides;
    if (bothLeft) {
        // Leaving outweighs the score: a side that leads 50 to 10 and leaves still loses. Scores
        // are compared just when the clock ran out.
        first.outcome = second.outcome = DuelOutcome::Draw;
    } else if (loser >= 0) {
        result.sides[static_cast<std::size_t>(loser)].outcome = DuelOutcome::Loss;
        result.sides[static_cast<std::size_t>(1 - loser)].outcome = DuelOutcome::Win;
    } else if (first.score == second.score) {
        first.outcome = second.outcome = DuelOutcome::Draw;
    } else {
        bool firstWins = first.score > second.score;
        first.outcome = firstWins ? DuelOutcome::Win : DuelOutcome::Loss;
        second.outcome = firstWins ? DuelOutcome::Loss : DuelOutcome::Win;
    }
    // Recorded before "gameOver" is sent, so a write that throws stops the end of the duel before
    // the players are told of it.
    recordDuelResult(hall_.server(), result);

    // From here on rearm() cancels the timer instead of setting it.
    state_.phase = Phase::Over;
    for (int s = 0; s < 2; ++s) send(s, "gameOver", gameOverPayload(result, s));
    for (int s = 0; s < 2; ++s) {
        if (!isBot(s)) continue;
        int emoji = botEndEmoji(result.sides[static_cast<std::size_t>(s)].outcome, hall_.random());
        send(1 - s, "takeEmoji", {{"emojiID", std::to_string(emoji)}});
    }
    logLine(spdlog::level::info, "duel_over",
            {{"duel", std::to_string(id_)},
             {"player1", std::to_string(first.playerId)},
             {"player2", std::to_string(second.playerId)},
             {"score1", std::to_string(first.score)},
             {"score2", std::to_string(second.score)},
             {"winner", first.outcome == DuelOutcome::Win    ? "1"
                        : second.outcome == DuelOutcome::Win ? "2"
                                                             : "-"},
             {"left", loser >= 0 ? std::to_string(loser + 1)
                      : bothLeft ? "both"
                                 : "-"}});
    // The flag tells the hall that this duel has a result; abandon() passes false.
    hall_.duelEnded(*this, true);
}

// Records nothing and sends the players no event of its own.
void Duel::abandon() {
    state_.phase = Phase::Over;
    logLine(spdlog::level::info, "duel_abandoned",
            {{"duel", std::to_string(id_)},
             {"player1", std::to_string(seats_[0].playerId)},
             {"player2", std::to_string(seats_[1].playerId)}});
    hall_.duelEnded(*this, false);
}

// ---------------------------------------------------------------------------------------------
// Messages

void Duel::send(int s, const std::string& name, const json& data) const {
    // The bot hears nothing: it plays from the duel's state.
    if (isBot(s)) return;
    hall_.sendTo(seat(s).playerId, name, data);
}

void Duel::sendBoth(const std::string& name, const json& data) const {
    send(0, name, data);
    send(1, name, data);
}

void Duel::sendVerdict(int s) const {
    send(s, verdictEvent(side(s).verdict));
}

void Duel::sendScoresTo(int s) const {
    // Scores are seen from the receiver's side: at 30 to 20, side 0 gets 30 as its own and side 1
    // gets 20.
    send(s, "nowScore",
         {{"myScore", std::to_string(side(s).score)},
          {"opponentScore", std::to_string(side(1 - s).score)}});
}

void Duel::sendScores() const {
    sendScoresTo(0);
    sendScoresTo(1);
}

void Duel::sendTimeLeft() const {
    sendBoth("timeLeft", {{"time", std::to_string(std::max(state_.clockLeft, 0))}});
}

json Duel::wordsPayload() const {
    // Read raw by the client: JSON numbers.
    return {{"word1", state_.words.right},
            {"word2", state_.words.wrong1},
            {"word3", state_.words.wrong2}};
}

}  // namespace wordsky::server
