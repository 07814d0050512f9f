/*
 * Simulates an ad SDK with timers and an overlay. The ads share a queue with the service: load()
 * and show() only enter the ad there, and poll() does the work in order, answering due loads,
 * presenting the queued ad and running the shown one. A shown ad ends in close(), through its
 * button or, for a rewarded ad, when the video time is over. The load, reward and close callbacks
 * run inside poll().
 */
#include "sdk/desktop_advertising.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky::sdk {

// Shared ownership lets load() and show() put the ad itself in the queue, which keeps it alive
// while it waits. The queue is held weakly: that avoids a cycle, and once the queue is gone both
// calls do nothing.
class DesktopAdvertising::DesktopAd final : public Ad,
                                            public std::enable_shared_from_this<DesktopAd> {
  public:
    DesktopAd(AdKind kind, std::string unitId, std::weak_ptr<Queue> queue)
        : kind_(kind), unitId_(std::move(unitId)), queue_(std::move(queue)) {}

    AdKind kind() const override { return kind_; }
    const std::string& unitId() const override { return unitId_; }
    AdState state() const override { return state_; }
    void setCallbacks(AdCallbacks callbacks) override { callbacks_ = std::move(callbacks); }

    void load() override {
        auto queue = queue_.lock();
        if (!queue || state_ != AdState::Idle) return;
        state_ = AdState::Loading;
        queue->loading.push_back(shared_from_this());
        queue->requestedUnits.push_back(unitId_);
    }

    void show() override {
        auto queue = queue_.lock();
        // One ad covers the game at a time; a second show while one runs is dropped.
        if (!queue || state_ != AdState::Loaded || queue->toShow) return;
        state_ = AdState::Showing;
        queue->toShow = shared_from_this();
    }

    AdState state_ = AdState::Idle;
    // Negative until the first poll after load() stamps it, as load() has no clock at hand.
    double requestedAt = -1.0;
    AdCallbacks callbacks_;

  private:
    AdKind kind_;
    std::string unitId_;
    std::weak_ptr<Queue> queue_;
};

namespace {

void run(const std::function<void()>& callback) {
    if (callback) callback();
}

Text* textAt(Node& overlay, const char* path) {
    Node* node = overlay.find(path);
    return node ? node->getComponent<Text>() : nullptr;
}

}  // namespace

DesktopAdvertising::DesktopAdvertising(DesktopAdSettings settings) : settings_(settings) {}

DesktopAdvertising::~DesktopAdvertising() = default;

void DesktopAdvertising::initialize(const std::string& appId) {
    appId_ = appId.empty() ? "unnamed-application" : appId;
    log().info("ads: started for application {}", appId_);
}

std::shared_ptr<Ad> DesktopAdvertising::create(AdKind kind, const std::string& unitId) {
    return std::make_shared<DesktopAd>(kind, unitId, queue_);
}

bool DesktopAdvertising::showing() const {
    // Counts from the call of show(), before the overlay appears at the next poll.
    return shown_ != nullptr || queue_->toShow != nullptr;
}

bool DesktopAdvertising::isTestUnit(const std::string& unitId) {
    // rfind with position 0 tests the prefix only: "test/a" matches, "my/test/a" does not.
    return unitId.rfind("test/", 0) == 0;
}

void DesktopAdvertising::poll(World& world) {
    const double now = world.clock().unscaledTime();
    answerLoads(now);
    if (!shown_ && queue_->toShow) present(world);
    // Tested again because present() has already closed the ad when the overlay could not be made.
    if (shown_) runShown(world, now);
}

void DesktopAdvertising::answerLoads(double now) {
    // Keeps the ads alive between leaving the list and the end of their callbacks.
    std::vector<std::shared_ptr<DesktopAd>> answered;
    auto& loading = queue_->loading;
    for (auto it = loading.begin(); it != loading.end();) {
        DesktopAd& ad = **it;
        if (ad.requestedAt < 0) ad.requestedAt = now;
        // With loadSeconds 2, an ad stamped at 10.0 still waits at 11.5 and is answered at 12.0;
        // the small term absorbs rounding. Zero seconds answers at the first poll.
        if (now - ad.requestedAt + 1e-9 < settings_.loadSeconds) {
            ++it;
            continue;
        }
        answered.push_back(*it);
        it = loading.erase(it);
    }
    // Callbacks last: a loaded handler may send the next request.
    for (const auto& ad : answered) {
        ad->state_ = settings_.failLoads ? AdState::FailedToLoad : AdState::Loaded;
        if (settings_.failLoads) {
            log().info("ads: no ad for unit {}", ad->unitId());
            run(ad->callbacks_.onFailedToLoad);
        } else {
            run(ad->callbacks_.onLoaded);
        }
    }
}

void DesktopAdvertising::present(World& world) {
    // The move empties the slot, so the same ad is not presented twice.
    shown_ = std::move(queue_->toShow);
    closeFlag_.reset();
    shownAt_ = world.clock().unscaledTime();
    Node* overlay = world.instantiate(kOverlayPrefab, world.persistentRoot());
    if (!overlay) {
        // Nothing to watch and nothing to close: the ad ends at once, without a reward.
        close(world, false);
        return;
    }
    overlay->setName(kOverlayName);
    const bool rewarded = shown_->kind() == AdKind::Rewarded;
    if (Text* label = textAt(*overlay, "Panel/Label")) {
        const char* kind = rewarded ? "Video" : "Advertisement";
        label->setText(isTestUnit(shown_->unitId()) ? std::string("Test ") + kind : kind);
    }
    if (Node* close = overlay->find("Panel/CloseButton")) {
        if (auto* button = close->getComponent<Button>()) {
            // The button only raises a flag for the next poll, so a tap never runs the
            // ad's callbacks from inside the interface's event dispatch.
            auto tapped = std::make_shared<bool>(false);
            closeFlag_ = tapped;
            button->onClick().addListener([tapped] { *tapped = true; });
        }
    }
    log().info("ads: showing {} ad of unit {}", rewarded ? "rewarded" : "interstitial",
               shown_->unitId());
}

void DesktopAdvertising::runShown(World& world, double now) {
    // The button comes first: a tap seen in the very poll where the video ends closes the ad
    // without the reward.
    if (closeFlag_ && *closeFlag_) {
        close(world, false);
        return;
    }
    if (shown_->kind() != AdKind::Rewarded) return;
    const double left = settings_.videoSeconds - (now - shownAt_);
    if (left <= 1e-9) {
        close(world, true);
        return;
    }
    if (Node* overlay = world.persistentRoot().child(kOverlayName)) {
        // Rounded up: with 5 seconds of video, 1.2 seconds in leaves 3.8 and shows "Reward in 4
        // s"; the text never reaches 0.
        if (Text* countdown = textAt(*overlay, "Panel/Countdown"))
            countdown->setText("Reward in " + std::to_string(static_cast<int>(std::ceil(left))) +
                               " s");
    }
}

void DesktopAdvertising::close(World& world, bool rewarded) {
    if (Node* overlay = world.persistentRoot().child(kOverlayName)) overlay->destroy();
    closeFlag_.reset();
    // shown_ is emptied before the callbacks run, so showing() no longer counts this ad inside
    // them, and the local pointer keeps the ad alive until they return.
    auto ad = std::move(shown_);
    ad->state_ = AdState::Closed;
    log().info("ads: unit {} closed{}", ad->unitId(), rewarded ? " after the reward" : "");
    if (rewarded) run(ad->callbacks_.onUserEarnedReward);
    run(ad->callbacks_.onClosed);
}

}  // namespace wordsky::sdk
