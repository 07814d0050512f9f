#include "server/guarded_timer.h"

#include "server/game_server.h"

namespace wordsky::server {

GuardedTimer::GuardedTimer(GameServer& server, std::string name)
    : server_(server), name_(std::move(name)), timer_(server.io()) {}

GuardedTimer::~GuardedTimer() {
    cancel();
}

void GuardedTimer::start(std::chrono::steady_clock::duration delay, std::function<void()> work) {
    cancel();
    work_ = std::move(work);
    timer_.expires_after(delay);
    timer_.async_wait([this, generation = std::weak_ptr<unsigned>(generation_),
                       started = *generation_](const boost::system::error_code& ec) {
        // A cancelled wait can still complete without an error when it was already due, so the
        // count decides, not the error code.
        auto current = generation.lock();
        if (ec || !current || *current != started) return;
        std::function<void()> work = std::move(work_);
        work_ = nullptr;
        GameServer::Work what{name_, 0};
        server_.runGuarded(what, work);  // `this` may be gone after this call
    });
}

void GuardedTimer::cancel() {
    ++*generation_;
    work_ = nullptr;
    timer_.cancel();
}

}  // namespace wordsky::server
