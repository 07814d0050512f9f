#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/vision_reward_video.h"
#include "engine/component.h"
#include "sdk/advertising.h"

namespace wordsky {

namespace core {
class SocketIOComponent;
}
namespace sdk {
class Analytics;
}

/// What a screen that sells an extra heart for a video offers the ad service.
class ExtraHealthReceiver {
  public:
    virtual ~ExtraHealthReceiver() = default;
    /// The extra-heart video was watched to its end: one more heart, and play goes on.
    virtual void addExtraHealth() = 0;
};

/// The ad service on the persistent object "Admob": one interstitial at the end of every
/// game and the rewarded videos, over the platform's advertising SDK, with an analytics event
/// for requests, shows and the extra-heart reward. Each placement holds one current ad; a
/// request replaces it. A request uses the placement's test unit id when the session's
/// `debugMode` is set and its production unit id otherwise. Without an advertising SDK every
/// operation does nothing, as with an ad that never loads.
class AdMob_Manager final : public Component, public VisionRewardVideo {
  public:
    static constexpr const char* kServiceName = "AdMob_Manager (advertisements)";

    enum class Placement { GameEnd, AddVision, SingleExtraHealth, GiftButton, StoreBlueEgg };
    static constexpr int kPlacementCount = 5;

    AdMob_Manager();
    std::string typeName() const override { return "AdMob_Manager"; }
    /// Template attributes: "appID_android" and, per placement, its production and test unit
    /// ids: "gameEnd_android", "gameEnd_android_test", "addVision_android", ...,
    /// "addSingleExtraHealth_android", "giftButton_android", "storeBlueEgg_android" and the
    /// same names with "_test".
    void configure(Properties& properties, const std::vector<TemplateElement>& children) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

    /// Starts the SDK with the application id.
    void adOptionLoad();

    void requestGameEnd();
    void showGameEnd();
    void requestAddVision() override;
    void showAddVision() override;
    void requestSingleExtraHealth();
    void showSingleExtraHealth();
    void requestGiftButton();
    void showGiftButton();
    void requestStoreBlueEgg();
    void showStoreBlueEgg();

    // Reward and load handlers.
    /// Emits "addVisionForAdd" (the server grants the energy) and requests the next video.
    void AddVisionEarnedReward();
    /// Gives the running single-player game one heart and requests the next video.
    void SingleExtraHealthEarnedReward();
    void GiftButtonEarnedReward() {}
    void StoreBlueEggEarnedReward() {}
    void GiftButtonOnLoad() {}

    /// The state of the placement's current ad; Idle when none was requested.
    sdk::AdState state(Placement placement) const;
    /// The unit id a request of `placement` uses.
    const std::string& unitId(Placement placement) const;
    const std::string& appId() const { return appId_; }
    /// True while an ad covers the game.
    bool adShowing() const;

  private:
    struct Unit {
        const char* setting;  ///< the production setting's name; the test one adds "_test"
        sdk::AdKind kind;
        std::string production;
        std::string test;
        std::shared_ptr<sdk::Ad> current;
    };
    Unit& unit(Placement placement) { return units_[static_cast<int>(placement)]; }
    const Unit& unit(Placement placement) const { return units_[static_cast<int>(placement)]; }
    /// Makes a new ad for the placement with `onReward` as its reward action and loads it.
    void request(Placement placement, const char* event, std::function<void()> onReward = {},
                 std::function<void()> onLoaded = {});
    /// Shows the placement's ad if it has loaded; true when it was shown.
    bool show(Placement placement);
    void record(const std::string& event);
    sdk::Advertising* ads() const;

    std::array<Unit, kPlacementCount> units_;
    std::string appId_;
    core::SocketIOComponent* socket_ = nullptr;
    sdk::Analytics* analytics_ = nullptr;
};

}  // namespace wordsky
