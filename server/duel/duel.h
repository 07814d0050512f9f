#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/duel/duel_bot.h"
#include "server/duel/duel_result.h"
#include "server/duel/word_draw.h"
#include "server/guarded_timer.h"
#include "server/store/player_store.h"

namespace wordsky::server {

class DuelHall;

/// Who sits on one side of a duel; fixed when the duel begins.
struct DuelSeat {
    std::int64_t playerId = 0;
    std::string name;
    std::string character;
    int targetLanguage = 0;         ///< the language the player learns; answers are counted in it
    std::optional<BotProfile> bot;  ///< set when the server's bot plays this side
};

/// One running duel between two seats (side 0 is the server's player 1). It paces everything
/// itself on the event thread with one GuardedTimer: the wait for both players, the countdown,
/// the words and their time, the duel clock, pauses and the wait for a missing player, and the
/// bot's answers. It holds no thread and never blocks.
///
/// Every operation runs inside a unit of work. What it changes is kept for an undo, so that a
/// unit that rolls back (a failed write of the result) leaves the duel as it was, with its timer
/// armed again to retry. An operation that does not fit the duel's state throws FieldError and
/// changes nothing.
class Duel {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Phase { WaitingReady, Countdown, Playing, Over };
    enum class Verdict { Right, Wrong, Missed };

    Duel(DuelHall& hall, std::int64_t id, std::array<DuelSeat, 2> seats);
    Duel(const Duel&) = delete;
    Duel& operator=(const Duel&) = delete;

    std::int64_t id() const { return id_; }
    const DuelSeat& seat(int side) const { return seats_[static_cast<std::size_t>(side)]; }
    /// The side of `playerId`, or -1.
    int sideOf(std::int64_t playerId) const;
    Phase phase() const { return state_.phase; }
    bool paused() const { return state_.paused; }
    /// The side has gone away (its connection, or the background) and not come back.
    bool away(int side) const { return this->side(side).away; }

    /// "imReady3": the side's screen is up. Both ready start the countdown.
    void ready(int side);
    /// "iClicked" with the picked word, or -1 for a miss: one verdict per side and word.
    void answer(int side, int wordId);
    /// "imReadyForNewWord": the side has shown its verdict. Both ready bring the next word.
    void readyForNextWord(int side);
    /// A joker against the other side, once per duel per kind; a human must own one, and the
    /// stored count goes down.
    void playJoker(int side, JokerKind kind);
    /// "sendEmoji": relayed to the other side.
    void sendEmoji(int side, int emojiId) const;
    /// "iWantLeaveMultiGame": the side gives up; the other wins.
    void leave(int side);
    /// The side's connection closed or its application went to the background: the duel
    /// pauses and waits for it (once it has begun).
    void goneAway(int side);
    /// The side is back; `reconnected` when it came on a new connection and may have missed
    /// what was sent meanwhile, which it is then sent again.
    void cameBack(int side, bool reconnected);

  private:
    struct SideState {
        bool ready = false;  ///< sent "imReady3"
        bool away = false;
        int awayLeft = 0;  ///< ticks left to come back
        bool answered = false;
        bool readyForNext = false;
        Verdict verdict = Verdict::Missed;  ///< of the current word, once answered
        bool verdictHeld = false;           ///< decided during a pause; sent at the resume
        int score = 0;
        int right = 0;
        int wrong = 0;
        std::array<bool, 3> jokerUsed{};
        std::vector<DuelAnswer> answers;
        std::optional<Clock::time_point> botDueAt;  ///< the bot's planned answer
        bool botRight = false;
    };
    struct State {
        Phase phase = Phase::WaitingReady;
        bool paused = false;
        Clock::time_point pausedAt;
        Clock::time_point nextTickAt;
        int readyLeft = 0;      ///< ticks left for both to get ready
        int countdownStep = 0;  ///< 0 after "go3" ... 3 after "go"
        int clockLeft = 0;      ///< ticks of the duel clock
        bool wordOpen = false;
        DuelWords words;
        std::vector<int> usedRight;
        Clock::time_point wordOpenedAt;
        Clock::duration wordPausedFor{};
        Clock::time_point wordDeadlineAt;
        std::optional<Clock::time_point> newWordDueAt;
        std::array<SideState, 2> sides;
    };

    SideState& side(int s) { return state_.sides[static_cast<std::size_t>(s)]; }
    const SideState& side(int s) const { return state_.sides[static_cast<std::size_t>(s)]; }
    bool isBot(int s) const { return seat(s).bot.has_value(); }

    /// Keeps the state for an undo of the running unit.
    void remember();
    /// Arms the timer for the next thing due; after a failed unit not sooner than a tick.
    void rearm(bool afterFailure = false);
    void onTimer();
    void onTick(Clock::time_point now);

    void beginCountdown(Clock::time_point now);
    void openWord(Clock::time_point now, bool first);
    void judge(int s, int wordId, Clock::time_point now);
    void markReadyForNext(int s, Clock::time_point now);
    void botAnswer(int s, Clock::time_point now);
    void applyJoker(int s, JokerKind kind);
    void pause(Clock::time_point now);
    void resume(Clock::time_point now);
    void awayTick();
    void readyTimeout();
    /// Sends `s` what its screen needs to go on with the current word.
    void resendState(int s, bool verdictJustSent = false);

    /// Ends the duel: `loser` left it (or -1), `bothLeft` when neither stayed.
    void finish(int loser, bool bothLeft);
    /// Ends a duel that never began (nobody ready and present): no result.
    void abandon();

    void send(int s, const std::string& name,
              const nlohmann::json& data = nlohmann::json::object()) const;
    void sendBoth(const std::string& name,
                  const nlohmann::json& data = nlohmann::json::object()) const;
    void sendVerdict(int s) const;
    void sendScores() const;
    void sendScoresTo(int s) const;
    void sendTimeLeft() const;
    nlohmann::json wordsPayload() const;

    DuelHall& hall_;
    std::int64_t id_;
    std::array<DuelSeat, 2> seats_;
    State state_;
    GuardedTimer timer_;
};

}  // namespace wordsky::server
