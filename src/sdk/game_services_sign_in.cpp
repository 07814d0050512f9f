/*
 * Decides each sign-in at the moment it is requested but queues the answer for poll(), so
 * activate() has to come before authenticate() for a configured account to succeed.
 */
#include "sdk/game_services_sign_in.h"

namespace wordsky::sdk {

void DesktopGameServicesSignIn::authenticate(AuthCallback done) {
    ++requests_;
    const bool success = activated_ && account_.has_value();
    const GameServicesUser user = success ? *account_ : GameServicesUser{};
    due_.push_back([done = std::move(done), success, user] {
        if (done) done(success, user);
    });
}

void DesktopGameServicesSignIn::poll() {
    auto due = std::move(due_);
    due_.clear();
    for (auto& answer : due) answer();
}

}  // namespace wordsky::sdk
