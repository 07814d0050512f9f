#pragma once

#include <functional>
#include <memory>
#include <string>

namespace wordsky {
class World;
}

namespace wordsky::sdk {

/// Where one ad object stands. An ad loads once; after it was shown (or failed) a new one is
/// made for the next time.
enum class AdState {
    Idle,          ///< made, not asked to load yet
    Loading,       ///< the request is out
    Loaded,        ///< ready to show
    FailedToLoad,  ///< no fill, no network: it can never be shown
    Showing,       ///< covering the game
    Closed         ///< shown and closed again
};

/// The two kinds of ad the game shows.
enum class AdKind {
    Interstitial,  ///< a full-screen ad the player closes
    Rewarded       ///< a video that grants a reward when watched to its end
};

/// What an ad tells the game. Every callback runs on the main thread, inside a later
/// `Advertising::poll`.
struct AdCallbacks {
    std::function<void()> onLoaded;
    std::function<void()> onFailedToLoad;
    /// Rewarded ads only: the player watched the video to its end.
    std::function<void()> onUserEarnedReward;
    /// The ad no longer covers the game (after the reward, when one was earned).
    std::function<void()> onClosed;
};

/// One ad of one ad unit, as the advertising SDK hands it out.
class Ad {
  public:
    virtual ~Ad() = default;
    virtual AdKind kind() const = 0;
    virtual const std::string& unitId() const = 0;
    virtual AdState state() const = 0;
    bool isLoaded() const { return state() == AdState::Loaded; }
    /// Replaces the callbacks; set them before `load`.
    virtual void setCallbacks(AdCallbacks callbacks) = 0;
    /// Sends the ad request (an empty request: no targeting). Once only.
    virtual void load() = 0;
    /// Shows a loaded ad over the game; does nothing in any other state.
    virtual void show() = 0;
};

/// The mobile advertising SDK: one application id, ads made per unit id.
/// Threads: every method is called on the main thread.
class Advertising {
  public:
    virtual ~Advertising() = default;
    /// Starts the SDK for the application `appId`; ads may be made before it has finished.
    virtual void initialize(const std::string& appId) = 0;
    virtual bool initialized() const = 0;
    virtual std::shared_ptr<Ad> create(AdKind kind, const std::string& unitId) = 0;
    /// True while an ad covers the game.
    virtual bool showing() const = 0;
    /// Moves loads and shown ads on and delivers their callbacks. Call once per frame;
    /// `world` is where a shown ad draws itself.
    virtual void poll(World& world) = 0;
};

}  // namespace wordsky::sdk
