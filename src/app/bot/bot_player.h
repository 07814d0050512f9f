#pragma once

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "app/bot/bot_options.h"
#include "app/bot/bot_report.h"
#include "net/shared_loop_websocket_transport.h"
#include "net/socket_io_event.h"

namespace wordsky::bot {

using Clock = std::chrono::steady_clock;

class Player;

/// What the players of one run share; every piece of it lives on the loop's thread.
struct Fleet {
    boost::asio::io_context& loop;
    const BotOptions& options;
    Tally& tally;
    std::mt19937 random;
    /// Makes this run's device ids and nicknames its own.
    std::string runTag;
    /// The players that are logged in, by their user id, so that one can find its opponent.
    std::map<std::string, Player*> byUserId;
    /// Joker and emoji sent to a player of this run, by (receiver's user id, event received):
    /// when each was sent.
    std::map<std::pair<std::string, std::string>,
             std::deque<std::pair<std::string, Clock::time_point>>>
        inFlight;
    /// Told whenever a player has closed for good.
    std::function<void()> onPlayerClosed;
};

/// One headless player on the shared loop: it logs in as a guest, plays single-player rounds
/// and duels (as --mode says) with a pause between its events, and leaves when told.
class Player {
  public:
    Player(Fleet& fleet, int index);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// Connects; the rest follows from the server's events.
    void start();
    /// Leaves: the duel (waiting for its "gameOver"), the queue, then the connection.
    void leave();
    /// Closes at once, counting what is still unanswered.
    void abandon();
    /// Connected, or on its way there or out, and not yet closed.
    bool active() const { return state_ != State::Idle && state_ != State::Closed; }

  private:
    enum class State { Idle, Connecting, LoggingIn, Playing, Queued, Dueling, Closed };

    void onMessage(const std::string& text);
    void onClose();
    void onError(const std::string& message);
    void onEvent(const net::SocketIOEvent& e);

    void onLoginResponse(const net::SocketIOEvent& e);
    void onGameStart(const net::SocketIOEvent& e);
    void onProfile(const net::SocketIOEvent& e);
    void onWord(const net::SocketIOEvent& e);
    void onVerdict();
    void onGameOver();

    /// Sends `e` and waits for its answer (answerKinds() in the .cpp), tallied under e's name.
    void request(const net::SocketIOEvent& e);
    /// Sends `e`, which the server answers with nothing.
    void tell(const net::SocketIOEvent& e);
    /// Sends a joker or emoji that the opponent receives as `received`.
    void sendToOpponent(const net::SocketIOEvent& e, const std::string& received);
    /// The answer to the oldest pending `kind`: its latency is recorded. False when none waits.
    bool answered(const std::string& kind);
    /// One answer to a `kind` request sent at `sent`: counted, with its latency.
    void countAnswer(const std::string& kind, Clock::time_point sent);
    /// The duel is over: what can no longer be answered is dropped, counted as unanswered when
    /// it waited far longer than an answer takes.
    void dropDuelRequests();
    void send(const net::SocketIOEvent& e);

    /// Runs `step` after a think pause.
    void later(void (Player::*step)());
    void next();
    void soloRound();
    void joinQueue();
    void answerWord();
    void schedulePing();
    /// A request other than a wait is still unanswered.
    bool awaitingAnswers() const;
    /// Closes once every request but the waits is answered (the run's grace bounds the wait).
    void closeWhenAnswered();
    void closeNow();

    Fleet& fleet_;
    int index_;
    std::mt19937 random_;
    net::SharedLoopWebSocketTransport transport_;
    boost::asio::steady_timer think_;
    boost::asio::steady_timer pingTimer_;
    State state_ = State::Idle;
    bool leaving_ = false;
    bool closeWhenAnswered_ = false;
    std::string userId_;
    int nicknameTries_ = 0;
    int codesToRedeem_ = 0;
    int soloRoundsLeft_ = 0;
    std::map<std::string, std::deque<Clock::time_point>> pending_;

    // The current duel.
    std::string opponentId_;
    bool opponentIsOurs_ = false;
    bool countsDuel_ = false;
    /// Owned jokers by the order they are played in (kJokerOrder in the .cpp).
    std::array<int, 3> jokersOwned_{};
    bool jokerPlayed_ = false;
    bool emojiSent_ = false;
    bool leftDuel_ = false;
    int rightWord_ = -1;
    int wrongWord_ = -1;
    bool wordOpen_ = false;
    int verdicts_ = 0;
};

}  // namespace wordsky::bot
