#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace wordsky::sdk {

/// The account of the platform's game services that a sign-in yields.
struct GameServicesUser {
    std::string id;
    std::string userName;
    bool underage = false;
};

/// The platform's game-services sign-in. Threads: every method is called on the main thread
/// and every answer arrives inside a later poll() on that thread.
class GameServicesSignIn {
  public:
    /// Gets the outcome of authenticate(): `success` with the signed-in account, or false
    /// (the account is then empty).
    using AuthCallback = std::function<void(bool success, const GameServicesUser& user)>;

    virtual ~GameServicesSignIn() = default;

    /// Configures the sign-in client and makes it the game's active sign-in provider.
    virtual void activate() = 0;
    /// Asks the platform to sign in the local user; `done` gets the answer once.
    virtual void authenticate(AuthCallback done) = 0;
    /// Delivers the answers that are due. Call once per frame.
    virtual void poll() = 0;
};

/// Desktop game services: the local user is signed in when an account is configured (the
/// "gameServices" entry of the services settings) and the provider was activated; otherwise
/// every sign-in fails, as it does on a device without a game-services account.
class DesktopGameServicesSignIn final : public GameServicesSignIn {
  public:
    explicit DesktopGameServicesSignIn(std::optional<GameServicesUser> account)
        : account_(std::move(account)) {}

    void activate() override { activated_ = true; }
    void authenticate(AuthCallback done) override;
    void poll() override;

    bool activated() const { return activated_; }
    /// Sign-in requests made so far (a guest device must never ask again).
    int authenticationRequests() const { return requests_; }

  private:
    std::optional<GameServicesUser> account_;
    bool activated_ = false;
    int requests_ = 0;
    std::deque<std::function<void()>> due_;
};

}  // namespace wordsky::sdk
