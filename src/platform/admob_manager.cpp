/*
 * Requests and shows the advertisements of five placements and turns watched videos into rewards.
 * request() creates an ad, attaches its callbacks and loads it; a later show() displays it only if
 * it has loaded. The energy and extra-heart rewards request their next video themselves, so those
 * placements refill after each reward. The session socket decides between test and production
 * units and carries the energy reward to the server. The socket and analytics pointers are set in
 * start() and checked for null wherever they are used.
 */
#include "platform/admob_manager.h"

#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/controller.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/world.h"
#include "sdk/platform_services.h"

namespace wordsky {
namespace {

using sdk::AdKind;

// The SDK's own sample units: one per kind, the same for every rewarded placement.
constexpr const char* kTestInterstitial = "test/interstitial";
constexpr const char* kTestRewarded = "test/rewarded";

}  // namespace

// The entries must stand in the order of the Placement enum, because unit() uses the enum value as
// the index into this array.
AdMob_Manager::AdMob_Manager()
    : units_{{{"gameEnd_android", AdKind::Interstitial, "", kTestInterstitial, nullptr},
              {"addVision_android", AdKind::Rewarded, "", kTestRewarded, nullptr},
              {"addSingleExtraHealth_android", AdKind::Rewarded, "", kTestRewarded, nullptr},
              {"giftButton_android", AdKind::Rewarded, "", kTestRewarded, nullptr},
              {"storeBlueEgg_android", AdKind::Rewarded, "", kTestRewarded, nullptr}}},
      appId_("wordsky-android") {
    // Gives every unit a production id before configure() runs, for example
    // "wordsky/gameEnd_android".
    for (Unit& u : units_) u.production = std::string("wordsky/") + u.setting;
}

void AdMob_Manager::configure(Properties& p, const std::vector<TemplateElement>&) {
    // Has to happen before start(), which hands appId_ to the SDK. Unit ids are read later, at
    // each request.
    appId_ = p.string("appID_android", appId_);
    for (Unit& u : units_) {
        u.production = p.string(u.setting, u.production);
        u.test = p.string(std::string(u.setting) + "_test", u.test);
    }
}

void AdMob_Manager::awake() {
    // Registered twice, under its own type and under the interface; onDestroy() must withdraw
    // both, or one registration would outlive the object.
    world().services().provide(*this);
    // The camera screen asks for its energy video through the interface it knows.
    world().services().provide<VisionRewardVideo>(*this);
}

void AdMob_Manager::onDestroy() {
    world().services().withdraw<VisionRewardVideo>(*this);
    world().services().withdraw(*this);
}

void AdMob_Manager::start() {
    socket_ = &service<core::SocketIOComponent>();
    analytics_ = service<sdk::PlatformServices>().analytics();
    adOptionLoad();
}

void AdMob_Manager::adOptionLoad() {
    if (sdk::Advertising* sdk = ads()) sdk->initialize(appId_);
}

// Looked up anew on each call, and null both when there is no platform service and when the
// platform has no advertising. Callers must check the result.
sdk::Advertising* AdMob_Manager::ads() const {
    auto* platform = world().services().find<sdk::PlatformServices>();
    return platform ? platform->ads() : nullptr;
}

void AdMob_Manager::record(const std::string& event) {
    if (analytics_) analytics_->logEvent(event);
}

// Evaluated at each request, so a change of debug mode affects the next ad and not one already
// created. Before start() has set the socket, the production id is returned. The reference points
// into units_.
const std::string& AdMob_Manager::unitId(Placement placement) const {
    const Unit& u = unit(placement);
    return socket_ && socket_->debugMode() ? u.test : u.production;
}

sdk::AdState AdMob_Manager::state(Placement placement) const {
    const auto& ad = unit(placement).current;
    return ad ? ad->state() : sdk::AdState::Idle;
}

bool AdMob_Manager::adShowing() const {
    const sdk::Advertising* sdk = ads();
    return sdk && sdk->showing();
}

void AdMob_Manager::request(Placement placement, const char* event, std::function<void()> onReward,
                            std::function<void()> onLoaded) {
    // Recorded before the SDK check, so the event counts requests made and not ads created.
    record(event);
    sdk::Advertising* sdk = ads();
    if (!sdk) return;
    Unit& u = unit(placement);
    // Replaces the placement's previous ad even if that one had loaded and was never shown.
    u.current = sdk->create(u.kind, unitId(placement));
    sdk::AdCallbacks callbacks;
    if (onReward) callbacks.onUserEarnedReward = guarded(std::move(onReward));
    if (onLoaded) callbacks.onLoaded = guarded(std::move(onLoaded));
    // Callbacks go in before load(), so that an ad which finishes loading at once still reports
    // it.
    u.current->setCallbacks(std::move(callbacks));
    u.current->load();
}

bool AdMob_Manager::show(Placement placement) {
    const auto& ad = unit(placement).current;
    // Covers both a placement never requested and an ad still loading or failed. The ad stays
    // current after it is shown, so state() goes on reporting it until the next request.
    if (!ad || !ad->isLoaded()) return false;
    ad->show();
    return true;
}

void AdMob_Manager::requestGameEnd() {
    request(Placement::GameEnd, "requestGameEnd");
}

void AdMob_Manager::showGameEnd() {
    // Recorded whether or not an ad appears, unlike showAddVision() and showSingleExtraHealth(),
    // which record only when show() returns true.
    record("showGameEnd");
    show(Placement::GameEnd);
}

void AdMob_Manager::requestAddVision() {
    request(Placement::AddVision, "requestAddVision", [this] { AddVisionEarnedReward(); });
}

void AdMob_Manager::showAddVision() {
    if (show(Placement::AddVision)) record("showAddVision");
}

void AdMob_Manager::requestSingleExtraHealth() {
    request(Placement::SingleExtraHealth, "requestSingleExtraHealth",
            [this] { SingleExtraHealthEarnedReward(); });
}

void AdMob_Manager::showSingleExtraHealth() {
    if (show(Placement::SingleExtraHealth)) record("showSingleExtraHealth");
}

void AdMob_Manager::requestGiftButton() {
    request(
        Placement::GiftButton, "requestGiftButton", [this] { GiftButtonEarnedReward(); },
        [this] { GiftButtonOnLoad(); });
}

void AdMob_Manager::showGiftButton() {
    record("showGiftButton");
    show(Placement::GiftButton);
}

void AdMob_Manager::requestStoreBlueEgg() {
    // The reward handler is empty and requests nothing, so the next video needs another call to
    // this method.
    request(Placement::StoreBlueEgg, "requestStoreBlueEgg", [this] { StoreBlueEggEarnedReward(); });
}

void AdMob_Manager::showStoreBlueEgg() {
    record("showStoreBlueEgg");
    show(Placement::StoreBlueEgg);
}

void AdMob_Manager::AddVisionEarnedReward() {
    // Only the event name is sent; no energy is added on this side. The next video is requested
    // even when there is no socket.
    if (socket_) socket_->Emit("addVisionForAdd");
    requestAddVision();
}

void AdMob_Manager::SingleExtraHealthEarnedReward() {
    record("SingleExtraHealthEarnedReward");
    // The heart belongs to the single-player game on show; any other screen gets nothing.
    auto* game = world().currentSceneName() == scene::Game
                     ? dynamic_cast<ExtraHealthReceiver*>(world().sceneController())
                     : nullptr;
    // Null on another scene, and also when the scene's controller is missing or does not implement
    // ExtraHealthReceiver.
    if (game) {
        game->addExtraHealth();
    } else {
        log().warn("ads: an extra heart was earned with no single-player game on show");
    }
    // Outside the branch on purpose: the watched video is used up even when no game took the
    // heart.
    requestSingleExtraHealth();
}

}  // namespace wordsky
