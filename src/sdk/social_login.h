#pragma once

#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace wordsky::sdk {

/// How a social sign-in ended.
enum class SocialLoginOutcome {
    SignedIn,
    /// The player closed the sign-in without signing in.
    Cancelled,
    Failed,
};

struct SocialLoginResult {
    SocialLoginOutcome outcome = SocialLoginOutcome::Cancelled;
    /// The permissions the player granted (SignedIn only).
    std::vector<std::string> grantedPermissions;
    /// Why it failed (Failed only).
    std::string error;
};

/// A social login provider. Threads: every method is called on the main thread and every
/// answer arrives inside a later poll() on that thread.
class SocialLogin {
  public:
    using InitCallback = std::function<void()>;
    /// Told false when the provider's own screen hides the game and true when the game shows
    /// again.
    using VisibilityCallback = std::function<void(bool gameShown)>;
    using LoginCallback = std::function<void(const SocialLoginResult& result)>;
    /// Gets the JSON object of a profile request, or nullopt when the request failed.
    using GraphCallback = std::function<void(const std::optional<nlohmann::json>& result)>;

    virtual ~SocialLogin() = default;

    virtual bool isInitialized() const = 0;
    /// Starts the provider's SDK; `onInit` runs once it is ready, `onVisibility` whenever the
    /// provider hides or shows the game.
    virtual void init(InitCallback onInit, VisibilityCallback onVisibility) = 0;
    /// Tells the provider that the application is active again.
    virtual void activateApp() = 0;
    /// Asks the player to sign in, granting `permissions` ("public_profile", "email").
    virtual void logInWithReadPermissions(std::vector<std::string> permissions,
                                          LoginCallback done) = 0;
    /// Requests `path` of the signed-in player's profile, e.g. "me?fields=id,first_name".
    virtual void graphRequest(const std::string& path, GraphCallback done) = 0;
    /// Delivers the answers that are due. Call once per frame.
    virtual void poll() = 0;
};

/// The desktop social login: a profile configured in the services settings ("socialLogin":
/// an object with id, first_name, last_name, email, gender) signs in; without one every
/// sign-in ends as Cancelled, like a player closing the provider's page. The sign-in hides the
/// game while it runs, as the provider's page does on a phone.
class DesktopSocialLogin final : public SocialLogin {
  public:
    explicit DesktopSocialLogin(std::optional<nlohmann::json> profile);

    bool isInitialized() const override { return initialized_; }
    void init(InitCallback onInit, VisibilityCallback onVisibility) override;
    void activateApp() override { ++activations_; }
    void logInWithReadPermissions(std::vector<std::string> permissions,
                                  LoginCallback done) override;
    void graphRequest(const std::string& path, GraphCallback done) override;
    void poll() override;

    bool signedIn() const { return signedIn_; }
    int activations() const { return activations_; }
    int loginRequests() const { return loginRequests_; }

    /// The fields a graph path asks for: "me?fields=id,email" gives {"id", "email"}; nullopt
    /// for any path other than "me" with a field list.
    static std::optional<std::vector<std::string>> requestedFields(const std::string& path);

  private:
    std::optional<nlohmann::json> profile_;
    bool initialized_ = false;
    bool signedIn_ = false;
    int activations_ = 0;
    int loginRequests_ = 0;
    VisibilityCallback onVisibility_;
    std::deque<std::function<void()>> due_;
};

}  // namespace wordsky::sdk
