/*
 * Plays one simulated client: text from the transport is parsed into a frame, onEvent() settles it
 * against what was sent, and the handler for its name changes the state and often schedules the
 * next step through later(). Requests wait in pending_ under the name of the event sent, oldest
 * first, while jokers and emojis between players of the run wait in the Fleet's inFlight until the
 * receiver sees them. Counts and latencies go into the shared tally. Leaving sets leaving_ first,
 * lets a duel and the open requests finish, and ends in abandon(), which makes the player Closed.
 */
#include "app/bot/bot_player.h"

#include <algorithm>
#include <set>

#include "core/game_events.h"
#include "net/packet.h"
#include "net/server_frame.h"
#include "net/value_text.h"

namespace wordsky::bot {

namespace events = core::events;

namespace {

/// Target language of the players: all learn the same one, so that the queue pairs them.
constexpr int kTargetLanguage = 1;
/// Single-player answers name words 0 to this minus 1: the shipped word database holds 755.
constexpr int kSoloWordSpan = 50;
/// Single-player rounds between two duels in mixed mode.
constexpr int kSoloRoundsPerDuel = 3;
constexpr double kRightAnswerChance = 0.7;
/// The codes of the reference server's seeded table that give three jokers of each kind.
constexpr const char* kJokerCodes[] = {"WORDSKY-FREEZE", "WORDSKY-DIM", "WORDSKY-TIME"};
/// The jokers in the order a player plays them, one a duel while it owns any.
constexpr events::Joker kJokerOrder[] = {events::Joker::Freeze, events::Joker::Dimming,
                                         events::Joker::Time};
constexpr int kEmojiCount = 5;
constexpr auto kDuelPingPeriod = std::chrono::seconds(1);
/// An answer that the duel's end cut off counts as lost when it waited longer than this.
constexpr auto kCutOffGrace = std::chrono::seconds(2);

/// Requests whose answer waits for the other player or the queue: a run that ends or a duel
/// that ends while they wait has lost nothing.
const std::set<std::string>& waits() {
    static const std::set<std::string> names{"multiplayerSirayaEkle", "imReady3",
                                             "imReadyForNewWord"};
    return names;
}

/// The event each answer from the server answers.
const std::map<std::string, std::string>& answerKinds() {
    // Several answers may settle the same request, as the three verdicts do for "iClicked". A name
    // listed here still counts as a push when no request of its kind is pending, for instance a
    // "gameOver" that nobody asked for.
    static const std::map<std::string, std::string> kinds{
        {"loginResponse", "login"},
        {"promoCode", "promoCode"},
        {"myTPandRuby", "getTPandRuby"},
        {"gameStart", "multiplayerSirayaEkle"},
        {"userProfile", "userProfile"},
        {"go3", "imReady3"},
        {"earnSuccessWord", "iClicked"},
        {"earnFailWord", "iClicked"},
        {"earnTimeoutWord", "iClicked"},
        {"newWord", "imReadyForNewWord"},
        {"pong", "ping"},
        {"gameOver", "iWantLeaveMultiGame"},
    };
    return kinds;
}

/// The event an emoji reaches the opponent as; a joker reaches it under its own name.
const std::string kEmojiReceived = "takeEmoji";

/// The events a joker or emoji of the opponent arrives as.
const std::set<std::string>& fromOpponent() {
    static const std::set<std::string> names{events::jokerEventName(events::Joker::Dimming),
                                             events::jokerEventName(events::Joker::Freeze),
                                             events::jokerEventName(events::Joker::Time),
                                             kEmojiReceived};
    return names;
}

double msSince(Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(Clock::now() - at).count();
}

}  // namespace

// Each player seeds its own generator with one draw from the fleet's, so the order of construction
// decides who gets which seed. The handlers capture this, so a player has to stay at its address
// while the transport can call them.
Player::Player(Fleet& fleet, int index)
    : fleet_(fleet),
      index_(index),
      random_(fleet.random()),
      transport_(fleet.loop),
      think_(fleet.loop),
      pingTimer_(fleet.loop) {
    // No onOpen: the login waits for the Engine.IO open packet, as the client's does.
    net::TransportHandlers handlers;
    handlers.onMessage = [this](const std::string& text) { onMessage(text); };
    handlers.onClose = [this](const net::CloseInfo&) { onClose(); };
    handlers.onError = [this](const std::string& message) { onError(message); };
    transport_.setHandlers(std::move(handlers));
}

Player::~Player() {
    // Does nothing when abandon() has already removed the entry. The Fleet has to outlive its
    // players because of this access.
    if (!userId_.empty()) fleet_.byUserId.erase(userId_);
}

void Player::start() {
    state_ = State::Connecting;
    transport_.open(fleet_.options.socketUrl);
}

// ---- The connection ----

void Player::onError(const std::string& message) {
    // Connecting lasts until the Engine.IO open packet arrives, so an error before that is a
    // failed connect. Later errors change nothing here. Setting Closed also makes a following
    // onClose() return at once, so that the player isn't counted as dropped too.
    if (state_ == State::Connecting) {
        ++fleet_.tally.connectFailed;
        fleet_.tally.problem("player " + std::to_string(index_) + " could not connect: " + message);
        state_ = State::Closed;
        if (fleet_.onPlayerClosed) fleet_.onPlayerClosed();
    }
}

void Player::onClose() {
    if (state_ == State::Closed) return;
    if (!leaving_) {
        ++fleet_.tally.dropped;
        fleet_.tally.problem("player " + std::to_string(index_) +
                             "'s connection ended before it left");
    }
    abandon();
}

void Player::onMessage(const std::string& text) {
    auto frame = net::readServerFrame(text);
    if (!frame) return;
    using Kind = net::ServerFrame::Kind;
    switch (frame->kind) {
        case Kind::Open:
            // A repeated open packet is ignored, since a second login would otherwise be sent on
            // the same connection.
            if (state_ != State::Connecting) return;
            state_ = State::LoggingIn;
            request(events::login({
                .deviceId = "bot-" + fleet_.runTag + "-" + std::to_string(index_),
                .applicationVersion = WORDSKY_VERSION,
                .nativeLanguage = 0,
                .targetLanguage = kTargetLanguage,
                .place = events::LoginPlace{"None", "None", "None"},
            }));
            return;
        case Kind::Ping:
            transport_.send(net::encode(net::makePongPacket()));
            return;
        case Kind::Event:
            ++fleet_.tally.eventsReceived;
            onEvent(frame->event);
            return;
        case Kind::Close:
        case Kind::Pong:
        case Kind::Ack:
        case Kind::Refused:
            return;
    }
}

// ---- Sending and answers ----

void Player::send(const net::SocketIOEvent& e) {
    net::Packet packet = net::makeEvent(e.name, e.data);
    // Only what the transport accepted raises eventsSent, whereas request() has by then counted
    // its event as sent and pending whatever the result.
    if (transport_.send(net::encode(packet))) ++fleet_.tally.eventsSent;
}

void Player::request(const net::SocketIOEvent& e) {
    ++fleet_.tally.requests[e.name].sent;
    // The time is taken before the event is encoded and written, so the latency covers that work
    // too. It has to be queued under the sent event's name, which is what answerKinds() maps back
    // to.
    pending_[e.name].push_back(Clock::now());
    send(e);
}

void Player::tell(const net::SocketIOEvent& e) {
    ++fleet_.tally.unanswerable[e.name];
    send(e);
}

void Player::sendToOpponent(const net::SocketIOEvent& e, const std::string& received) {
    if (!opponentIsOurs_) {
        // The server's bot tells nobody what it received: counted under "sent without an answer".
        tell(e);
        return;
    }
    ++fleet_.tally.requests[e.name].sent;
    // The receiver settles this entry, not the sender: a joker sent to user "12" is stored under
    // "12" and the name it arrives as, and the player with that id finds it in onEvent(). The
    // stored name is the one sent, so the latency is tallied on the same row as the sent count.
    fleet_.inFlight[{opponentId_, received}].emplace_back(e.name, Clock::now());
    send(e);
}

// Answers carry no id that is looked at here, so the oldest pending request of the kind is taken
// as the one answered. This relies on answers of one kind coming in the order of their requests.
bool Player::answered(const std::string& kind) {
    auto it = pending_.find(kind);
    if (it == pending_.end() || it->second.empty()) return false;
    countAnswer(kind, it->second.front());
    it->second.pop_front();
    return true;
}

void Player::countAnswer(const std::string& kind, Clock::time_point sent) {
    RequestTally& tally = fleet_.tally.requests[kind];
    ++tally.answered;
    tally.latencyMs.add(msSince(sent));
}

void Player::dropDuelRequests() {
    // One moment is used for all entries. With the grace of 2 s, an "iClicked" sent 2.5 s ago
    // counts as unanswered, while one sent 0.3 s ago is forgotten without a count; the kinds in
    // waits() are never counted.
    const auto now = Clock::now();
    auto drop = [&](const std::string& kind, Clock::time_point at) {
        if (!waits().contains(kind) && now - at > kCutOffGrace)
            ++fleet_.tally.requests[kind].unanswered;
    };
    // "ping" and "userProfile" are answered whether a duel runs or not.
    for (const char* kind : {"iClicked", "imReady3", "imReadyForNewWord"}) {
        auto it = pending_.find(kind);
        if (it == pending_.end()) continue;
        for (const auto at : it->second) drop(kind, at);
        it->second.clear();
    }
    // Both directions are cleared, and erasing the entries keeps the opponent's own call, when it
    // hears the same end, from counting them a second time.
    for (const auto& receiver : {userId_, opponentId_}) {
        for (const auto& received : fromOpponent()) {
            auto it = fleet_.inFlight.find({receiver, received});
            if (it == fleet_.inFlight.end()) continue;
            for (const auto& [kind, at] : it->second) drop(kind, at);
            fleet_.inFlight.erase(it);
        }
    }
}

// ---- The server's events ----

void Player::onEvent(const net::SocketIOEvent& e) {
    const std::string& name = e.name;
    const auto kind = answerKinds().find(name);
    // answered() removes the pending request and records its latency, so it has to run once per
    // event and before any of the returns below, whatever state the player is in.
    const bool answers = kind != answerKinds().end() && answered(kind->second);
    // While the last answers are awaited, events are only counted and no new step starts. A login
    // answer still passes, because onLoginResponse() has to count the login and store the user id
    // before it closes.
    if (closeWhenAnswered_ && name != "loginResponse") {
        if (!answers) ++fleet_.tally.pushes[name];
        if (!awaitingAnswers()) closeNow();
        return;
    }

    if (fromOpponent().contains(name)) {
        auto it = fleet_.inFlight.find({userId_, name});
        if (it != fleet_.inFlight.end() && !it->second.empty()) {
            countAnswer(it->second.front().first, it->second.front().second);
            it->second.pop_front();
            return;
        }
    }
    // Reached by a joker or emoji with no entry in flight as well, such as one from the server's
    // bot, which therefore counts as a push.
    if (!answers) ++fleet_.tally.pushes[name];

    if (name == "loginResponse") return onLoginResponse(e);
    if (name == "versionOutdate") {
        ++fleet_.tally.loginRefused;
        fleet_.tally.problem("the server wants a newer client than " WORDSKY_VERSION);
        leaving_ = true;
        return closeNow();
    }
    if (name == "promoCode") {
        // The state is tested first, so an answer that comes outside the login leaves the counter
        // alone. Three codes are requested together, and the third answer takes the player from
        // LoggingIn to Playing.
        if (state_ == State::LoggingIn && --codesToRedeem_ == 0) {
            state_ = State::Playing;
            later(&Player::next);
        }
        return;
    }
    if (name == "myTPandRuby") {
        // The balance answer ends a single-player round. The answer to the word itself gets no
        // reply, so this is the signal that drives the next step.
        if (state_ == State::Playing && !leaving_) later(&Player::next);
        return;
    }
    if (name == "gameStart") return onGameStart(e);
    if (state_ != State::Dueling) return;
    if (name == "userProfile") return onProfile(e);
    if (name == "start" || name == "newWord") return onWord(e);
    if (name == "earnSuccessWord" || name == "earnFailWord" || name == "earnTimeoutWord")
        return onVerdict();
    if (name == "gameOver") return onGameOver();
}

// A taken nickname is retried up to three times under a new suffix: with the run tag "x7" and
// index 4, "bx74" is followed by "bx74n1". A fourth refusal while logging in falls through to the
// check of the accepted responses and ends the login as refused.
void Player::onLoginResponse(const net::SocketIOEvent& e) {
    const std::string response = net::fieldText(e.data, "response").value_or("");
    if (response == "alreadyNickname" && nicknameTries_ < 3) {
        ++nicknameTries_;
        tell(events::newUserPopup(
            "b" + fleet_.runTag + std::to_string(index_) + "n" + std::to_string(nicknameTries_),
            1));
        return;
    }
    if (state_ != State::LoggingIn) return;
    if (response != "trueButNew" && response != "true" && response != "goMainMenu") {
        ++fleet_.tally.loginRefused;
        fleet_.tally.problem("player " + std::to_string(index_) + "'s login was answered \"" +
                             response + "\"");
        leaving_ = true;
        return closeNow();
    }
    ++fleet_.tally.loggedIn;
    userId_ = net::fieldText(e.data, "userID").value_or("");
    if (!userId_.empty()) fleet_.byUserId[userId_] = this;
    // leave() was called while the login was on its way: the login counts, but no nickname or
    // codes are sent, which would only add answers to wait for.
    if (leaving_) return closeWhenAnswered();
    if (response == "trueButNew") {
        tell(events::newUserPopup("b" + fleet_.runTag + std::to_string(index_), 1));
        tell(events::changeTargetLanguage(kTargetLanguage));
    }
    // Their answers also say that the nickname before them went through.
    for (const char* code : kJokerCodes) {
        request(events::promoCode(code));
        ++codesToRedeem_;
    }
}

// ---- What a player does ----

void Player::later(void (Player::*step)()) {
    const auto& o = fleet_.options;
    const int ms = std::uniform_int_distribution<int>(o.thinkMinMs, o.thinkMaxMs)(random_);
    think_.expires_after(std::chrono::milliseconds(ms));
    think_.async_wait([this, step](boost::system::error_code ec) {
        if (ec || leaving_ || state_ == State::Closed) return;
        (this->*step)();
    });
}

void Player::next() {
    switch (fleet_.options.mode) {
        case Mode::Solo:
            return soloRound();
        case Mode::Duel:
            return joinQueue();
        case Mode::Mixed:
            // The counter starts at 0, so a mixed player queues for a duel first; onGameOver()
            // then sets it to 3, which gives three single-player rounds before the next duel.
            if (soloRoundsLeft_ > 0) return soloRound();
            return joinQueue();
    }
}

void Player::soloRound() {
    if (soloRoundsLeft_ > 0) --soloRoundsLeft_;
    const bool right = std::bernoulli_distribution(kRightAnswerChance)(random_);
    const int word = std::uniform_int_distribution<int>(0, kSoloWordSpan - 1)(random_);
    tell(events::soloAnswer(right, word));
    // Sent after the word's answer on purpose: without this request nothing would come back to
    // start the next round.
    request(events::balanceRequest());
}

void Player::joinQueue() {
    state_ = State::Queued;
    request(events::joinDuelQueue());
}

void Player::onGameStart(const net::SocketIOEvent& e) {
    if (state_ != State::Queued) return;
    opponentId_ = net::fieldText(e.data, "rakipID").value_or("");
    opponentIsOurs_ = fleet_.byUserId.contains(opponentId_);
    // A duel between two players of the run is counted by one of them.
    countsDuel_ = !opponentIsOurs_ || userId_ < opponentId_;
    // The ids are compared as text, so of the players "12" and "7" it is "12" that counts the
    // duel. onGameOver() uses the same flag, which keeps the ends in step with the starts.
    if (countsDuel_)
        ++(opponentIsOurs_ ? fleet_.tally.duelsWithPlayers : fleet_.tally.duelsWithServerBot);
    state_ = State::Dueling;
    // Everything kept per duel is reset before the first request, since the values of the previous
    // duel would otherwise suppress this one's joker, emoji or pings.
    jokersOwned_.fill(0);
    jokerPlayed_ = false;
    emojiSent_ = false;
    leftDuel_ = false;
    wordOpen_ = false;
    verdicts_ = 0;
    request(events::profileRequest());
    request(events::duelReady());
    schedulePing();
}

void Player::onProfile(const net::SocketIOEvent& e) {
    // Slot i belongs to kJokerOrder[i], so onVerdict() can turn a position back into a joker. A
    // missing count is taken as 0.
    for (std::size_t i = 0; i < jokersOwned_.size(); ++i) {
        const auto count = net::rawInt32(e.data, events::jokerCountField(kJokerOrder[i]));
        jokersOwned_[i] = count.value_or(0);
    }
}

void Player::onWord(const net::SocketIOEvent& e) {
    // The lookup with a default throws on anything but an object, hence the check. A word that is
    // missing from the object becomes -1.
    if (!e.data || !e.data->is_object()) return;
    rightWord_ = e.data->value("word1", -1);
    wrongWord_ = e.data->value("word2", -1);
    wordOpen_ = true;
    if (!leftDuel_) later(&Player::answerWord);
}

void Player::answerWord() {
    // Cancelling can't stop a timer handler that is already queued to run, so an answer may still
    // get here after the verdict; wordOpen_ then keeps it from being sent.
    if (!wordOpen_ || state_ != State::Dueling) return;
    wordOpen_ = false;
    const bool right = std::bernoulli_distribution(kRightAnswerChance)(random_);
    request(events::duelAnswer(right ? rightWord_ : wrongWord_));
}

void Player::onVerdict() {
    wordOpen_ = false;
    // The word may be decided before the player has answered, as by a timeout, and the answer
    // still waiting on the timer has to go.
    think_.cancel();
    if (leftDuel_) return;
    ++verdicts_;
    if (verdicts_ == 1 && !jokerPlayed_) {
        jokerPlayed_ = true;
        // Picks the first kind in stock: counts of {0, 2, 3} give position 1, the dimming joker.
        // The count isn't lowered, as jokerPlayed_ allows one joker a duel and the next duel
        // starts from a new profile.
        const auto owned = std::find_if(jokersOwned_.begin(), jokersOwned_.end(),
                                        [](int count) { return count > 0; });
        if (owned != jokersOwned_.end()) {
            const auto joker = kJokerOrder[owned - jokersOwned_.begin()];
            sendToOpponent(events::playJoker(joker), events::jokerEventName(joker));
        } else {
            ++fleet_.tally.jokersWithoutStock;
        }
    }
    if (verdicts_ == 2 && !emojiSent_) {
        emojiSent_ = true;
        sendToOpponent(events::sendEmoji(index_ % kEmojiCount), kEmojiReceived);
    }
    request(events::readyForNewWord());
}

void Player::onGameOver() {
    if (countsDuel_) ++(leftDuel_ ? fleet_.tally.duelsLeft : fleet_.tally.duelsToTheEnd);
    pingTimer_.cancel();
    think_.cancel();
    // Has to come before closeWhenAnswered() below, which would otherwise wait for duel requests
    // that can no longer be answered.
    dropDuelRequests();
    state_ = State::Playing;
    soloRoundsLeft_ = kSoloRoundsPerDuel;
    if (leaving_) return closeWhenAnswered();
    later(&Player::next);
}

void Player::schedulePing() {
    pingTimer_.expires_after(kDuelPingPeriod);
    pingTimer_.async_wait([this](boost::system::error_code ec) {
        // Each ping arms the next one, so returning here ends the chain until the next
        // onGameStart() starts it again.
        if (ec || state_ != State::Dueling || leftDuel_) return;
        request(events::duelPing());
        schedulePing();
    });
}

// ---- Leaving ----

void Player::leave() {
    if (leaving_ || state_ == State::Closed) return;
    leaving_ = true;
    think_.cancel();
    switch (state_) {
        case State::Dueling:
            pingTimer_.cancel();
            if (!leftDuel_) {
                leftDuel_ = true;
                // Of two players of the run, one leaves and the other hears the same end.
                const auto opponent = fleet_.byUserId.find(opponentId_);
                // The opponent's flag tells whether it has already asked to leave. If it has, this
                // player sends nothing and waits for the "gameOver" caused by that request.
                if (!opponentIsOurs_ || opponent == fleet_.byUserId.end() ||
                    !opponent->second->leftDuel_)
                    request(events::leaveDuel());
            }
            return;  // "gameOver" closes
        case State::Queued:
            tell(events::leaveDuelQueue());
            return closeWhenAnswered();
        default:
            // A player still logging in waits here for its "login" answer. One that is only
            // connecting has nothing pending and closes at once.
            return closeWhenAnswered();
    }
}

bool Player::awaitingAnswers() const {
    for (const auto& [kind, times] : pending_) {
        if (!times.empty() && !waits().contains(kind)) return true;
    }
    return false;
}

void Player::closeWhenAnswered() {
    closeWhenAnswered_ = true;
    if (!awaitingAnswers()) closeNow();
}

void Player::closeNow() {
    if (state_ == State::Closed) return;
    // leaving_ is already set on every path to this point, so the end of the connection isn't
    // taken for a drop by onClose().
    if (transport_.isOpen()) {
        // As the client does when it quits: the namespace, then the Engine.IO session.
        transport_.send(net::encode(net::makeDisconnectPacket()));
        transport_.send(net::encode(net::makeClosePacket()));
        transport_.close();
    }
    abandon();
}

void Player::abandon() {
    if (state_ == State::Closed) return;
    if (state_ == State::Connecting || state_ == State::LoggingIn)
        fleet_.tally.problem("player " + std::to_string(index_) +
                             " was still logging in when the run ended");
    leaving_ = true;
    think_.cancel();
    pingTimer_.cancel();
    // Unlike at a duel's end there is no grace: a request sent a moment ago counts as unanswered
    // too, unless it is one of the waits.
    for (auto& [kind, times] : pending_) {
        if (!waits().contains(kind))
            fleet_.tally.requests[kind].unanswered += static_cast<long>(times.size());
        times.clear();
    }
    // Also a connection still opening: it would otherwise open later and keep the loop running.
    transport_.close();
    // Closed has to be set before the callback, so that active() is already false for whoever is
    // told.
    state_ = State::Closed;
    if (!userId_.empty()) fleet_.byUserId.erase(userId_);
    if (fleet_.onPlayerClosed) fleet_.onPlayerClosed();
}

}  // namespace wordsky::bot
