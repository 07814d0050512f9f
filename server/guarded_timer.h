#pragma once

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace wordsky::server {

class GameServer;

/// A one-shot timer of a feature (the duel bot, a round clock) whose work runs like an event:
/// through GameServer::runGuarded on the event thread, so one transaction, messages after the
/// commit, and one `timer_failed` line naming the timer when it fails. Restarting, cancelling or
/// destroying it stops work that has not begun; the work may destroy the timer itself.
class GuardedTimer {
  public:
    /// `name` goes into the log line of a failure.
    GuardedTimer(GameServer& server, std::string name);
    ~GuardedTimer();
    GuardedTimer(const GuardedTimer&) = delete;
    GuardedTimer& operator=(const GuardedTimer&) = delete;

    /// Runs `work` once after `delay` (steady clock), replacing any work still waiting.
    void start(std::chrono::steady_clock::duration delay, std::function<void()> work);
    /// Drops the waiting work, if any.
    void cancel();
    /// True while work is waiting.
    bool pending() const { return static_cast<bool>(work_); }

  private:
    GameServer& server_;
    std::string name_;
    boost::asio::steady_timer timer_;
    std::function<void()> work_;
    /// Counts starts and cancels; a wait that completes for an older count does nothing. Owned
    /// here so that a completion after the timer is gone sees it expired.
    std::shared_ptr<unsigned> generation_ = std::make_shared<unsigned>(0);
};

}  // namespace wordsky::server
