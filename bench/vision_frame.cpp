// Per-frame cost of the camera mode's result pager as the game runs it: the real boot over
// the harness's fake server, the still camera showing a word picture, a photo taken and
// answered by a fake web host with five recognised words (each with its pronunciation), and
// the strip of results paging on every twentieth frame, so a page is always moving in.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/scene_names.h"
#include "core/vision_reward_video.h"
#include "engine/node.h"
#include "engine/still_camera.h"
#include "engine/ui/scroll_view.h"
#include "engine/world.h"
#include "harness/fake_web_host.h"
#include "sdk/camera_permission.h"
#include "support/screen_frames.h"
#include "vision/vision.h"

namespace {

using namespace wordsky;

/// Spends nothing: the screen never asks for a video in this run.
class NoVideo final : public VisionRewardVideo {
  public:
    void requestAddVision() override {}
    void showAddVision() override {}
};

std::string fiveWords() {
    nlohmann::json reply = nlohmann::json::array();
    for (const char* word : {"Apple", "Banana", "Cherry", "Grapes", "Lemon"})
        reply.push_back({{"description", word},
                         {"score", 0.9},
                         {"topicality", 0.9},
                         {"locale", "tr"},
                         {"translatedWord", std::string(word) + " (tr)"},
                         {"soundWord", std::string(word) + "_English.ogg"}});
    return reply.dump();
}

/// The web host outlives every harness that uploads to it.
harness::FakeWebHost& webHost() {
    static harness::FakeWebHost host;
    return host;
}

std::unique_ptr<harness::GameHarness> resultsOnScreen() {
    static bool routed = false;
    static NoVideo video;
    auto& host = webHost();
    if (!routed) {
        routed = true;
        host.route(Vision::kUploadPath, [](const auto&) {
            return std::optional<harness::FakeWebHost::Answer>(
                harness::FakeWebHost::Answer{200, fiveWords()});
        });
        host.route(Vision::kSoundPath, [](const auto&) {
            return std::optional<harness::FakeWebHost::Answer>(
                harness::FakeWebHost::Answer{200, harness::silentWav(), "audio/wav"});
        });
    }
    auto h = bench::bootGame({}, [&](harness::GameOptions& o) {
        o.server = host.base();
        sdk::PlatformServices::Set services;
        services.cameraPermission =
            std::make_shared<sdk::DesktopCameraPermission>(sdk::PermissionState::Granted);
        o.platform = services;
        o.beforeFirstScreen = [](World& world) {
            StillCameraScene scene;
            scene.pictures = {std::filesystem::path(WORDSKY_BINARY_DIR) / "generated" / "Words" /
                              "Images" / "banana.png"};
            scene.left = 0.1f;
            scene.top = 0.3f;
            scene.right = 0.55f;
            scene.bottom = 0.6f;
            world.setCameras(std::make_unique<StillPictureCameras>(scene));
        };
    });
    h->world().services().provide<VisionRewardVideo>(video);
    if (!h->switchTo(scene::Vision)) return nullptr;
    h->push("visionEnergy", nlohmann::json{{"energy", "3"}});
    h->press("takePhoto");
    if (!h->runUntil([&] { return !h->anyNode("pleaseWait")->activeSelf(); })) return nullptr;
    h->advance(0.5);
    return h;
}

void pageOnward(harness::GameHarness& h, HeadlessRenderer&) {
    static int frames = 0;
    if (frames++ % 20 != 0) return;
    auto* strip = h.anyNode("scrollSnap")->getComponent<Pager>();
    strip->select((strip->currentPage() + 1) % strip->pageCount());
}

}  // namespace

int main(int argc, char** argv) {
    bench::addScreen("vision result pager", resultsOnScreen, pageOnward);
    return bench::runScreenBenchmarks(argc, argv);
}
