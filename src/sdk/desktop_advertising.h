#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/advertising.h"

namespace wordsky::sdk {

/// How the desktop ads behave ("ads" in the services settings).
struct DesktopAdSettings {
    /// Seconds (real time) from a request to its answer.
    double loadSeconds = 1.0;
    /// Every request fails, as without network or without an ad to fill it.
    bool failLoads = false;
    /// Length of a rewarded video, in seconds.
    double videoSeconds = 5.0;
};

/// The desktop advertising SDK. A request answers after `loadSeconds` of real time (or
/// fails). A shown ad covers the whole window with the overlay "AdOverlay" (the prefab
/// "Sdk/AdOverlay", under the persistent objects, so it blocks every tap meant for the game):
/// an interstitial until the player taps its close button; a rewarded video counts down
/// `videoSeconds` and, run to its end, grants the reward and closes itself, while the close
/// button ends it early without a reward. Ads run on the unscaled clock, so a paused game does
/// not stop them.
class DesktopAdvertising final : public Advertising {
  public:
    static constexpr const char* kOverlayName = "AdOverlay";
    static constexpr const char* kOverlayPrefab = "Sdk/AdOverlay";

    explicit DesktopAdvertising(DesktopAdSettings settings = {});
    ~DesktopAdvertising() override;

    void initialize(const std::string& appId) override;
    bool initialized() const override { return !appId_.empty(); }
    std::shared_ptr<Ad> create(AdKind kind, const std::string& unitId) override;
    bool showing() const override;
    void poll(World& world) override;

    const std::string& appId() const { return appId_; }
    DesktopAdSettings& settings() { return settings_; }
    /// The unit id of every request sent so far, in order.
    const std::vector<std::string>& requestedUnits() const { return queue_->requestedUnits; }
    /// A unit id whose ads are the SDK's test ads (they say so on the overlay).
    static bool isTestUnit(const std::string& unitId);

  private:
    class DesktopAd;
    /// What the ads hand back to the SDK; they hold it weakly, so an ad kept past the SDK
    /// does nothing.
    struct Queue {
        std::vector<std::shared_ptr<DesktopAd>> loading;  ///< asked to load, not answered yet
        std::shared_ptr<DesktopAd> toShow;
        std::vector<std::string> requestedUnits;
    };
    void answerLoads(double now);
    void present(World& world);
    void runShown(World& world, double now);
    void close(World& world, bool rewarded);

    DesktopAdSettings settings_;
    std::string appId_;
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::shared_ptr<DesktopAd> shown_;
    double shownAt_ = 0.0;
    std::shared_ptr<bool> closeFlag_;  ///< raised by the overlay's close button
};

}  // namespace wordsky::sdk
