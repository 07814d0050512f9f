#pragma once

// The camera screen on the real game: a still camera showing a test picture, a fake web host
// for the uploads and the pronunciations, and a recording share sheet and energy video.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "core/vision_reward_video.h"
#include "engine/audio_source.h"
#include "engine/node.h"
#include "engine/picture.h"
#include "engine/still_camera.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "engine/world.h"
#include "harness/fake_web_host.h"
#include "harness/game_harness.h"
#include "sdk/camera_permission.h"
#include "sdk/share_sheet.h"
#include "sdk/url_opener.h"
#include "vision/vision.h"

namespace wordsky::test {

/// Counts what the screen asks of the energy video.
class RecordingRewardVideo final : public VisionRewardVideo {
  public:
    void requestAddVision() override { ++requests; }
    void showAddVision() override { ++shows; }
    int requests = 0;
    int shows = 0;
};

/// Plays nothing and records the name of every clip started, in order.
class RecordingAudio final : public NullAudioOutput {
  public:
    explicit RecordingAudio(std::shared_ptr<std::vector<std::string>> played)
        : played_(std::move(played)) {}
    VoiceId play(const AudioClip& clip, float volume, bool loop) override {
        played_->push_back(clip.name);
        return NullAudioOutput::play(clip, volume, loop);
    }

  private:
    std::shared_ptr<std::vector<std::string>> played_;
};

/// A camera that never delivers a picture (one still starting up).
class SilentCamera final : public VideoCamera {
  public:
    bool play(int, int, int) override { return true; }
    void stop() override {}
    bool isPlaying() const override { return true; }
    std::shared_ptr<const Picture> picture() override { return nullptr; }
    std::string name() const override { return "silent camera"; }
};
class SilentCameras final : public CameraDevices {
  public:
    std::vector<std::string> names() const override { return {"silent camera"}; }
    std::unique_ptr<VideoCamera> open(std::size_t) override {
        return std::make_unique<SilentCamera>();
    }
};

/// The upload's answer for `words` words: "word0" ... with "native0" ... and sound files
/// "word0_English.ogg" ...
inline std::string wordsReply(int words) {
    nlohmann::json reply = nlohmann::json::array();
    for (int i = 0; i < words; ++i) {
        const std::string n = std::to_string(i);
        reply.push_back({{"description", "word" + n},
                         {"score", 0.9},
                         {"topicality", 0.9},
                         {"locale", "tr"},
                         {"translatedWord", "native" + n},
                         {"soundWord", "word" + n + "_English.ogg"}});
    }
    return reply.dump();
}

struct VisionScreen : ::testing::Test {
    // Declared before the host and the game, which use them until they are gone.
    harness::TempDir pictures;
    RecordingRewardVideo video;
    /// The upload's answer (the default: three words); nullopt holds the upload.
    std::optional<harness::FakeWebHost::Answer> uploadAnswer =
        harness::FakeWebHost::Answer{200, wordsReply(3)};
    std::shared_ptr<sdk::RecordingUrlOpener> opener = std::make_shared<sdk::RecordingUrlOpener>();
    std::shared_ptr<sdk::DesktopShareSheet> shareSheet =
        std::make_shared<sdk::DesktopShareSheet>(opener);
    /// Every clip the game started, in order.
    std::shared_ptr<std::vector<std::string>> played = std::make_shared<std::vector<std::string>>();
    harness::FakeWebHost host;
    /// The game host the screen uses; the fake host when empty.
    std::string webHost;
    std::unique_ptr<harness::GameHarness> h;
    bool routed_ = false;

    /// A red square on a white ground, the picture the still camera shows.
    std::filesystem::path picture() {
        Picture p(200, 200, 0xFFFFFFFF);
        for (int y = 50; y < 150; ++y)
            for (int x = 50; x < 150; ++x) p.setPixel(x, y, 0xD03030FF);
        const auto file = pictures.path() / "red square.png";
        savePng(p, file);
        return file;
    }

    /// Boots the game and opens the camera screen with `cameras` (the still camera on the
    /// test picture when null) and `energy` units of energy.
    void open(int energy = 3, std::unique_ptr<CameraDevices> cameras = nullptr) {
        if (!routed_) routeHost();
        routed_ = true;
        harness::GameOptions o;
        o.server = webHost.empty() ? host.base() : webHost;
        o.prefs = [](Prefs& p) { prefSet(p, pref::privacyPolicy, 1); };
        sdk::PlatformServices::Set services;
        services.cameraPermission =
            std::make_shared<sdk::DesktopCameraPermission>(sdk::PermissionState::Granted);
        services.shareSheet = shareSheet;
        o.platform = services;
        if (!cameras) {
            StillCameraScene scene;
            scene.pictures = {picture()};
            scene.left = 0.1f;
            scene.top = 0.3f;
            scene.right = 0.55f;
            scene.bottom = 0.6f;
            cameras = std::make_unique<StillPictureCameras>(scene);
        }
        auto shared = std::make_shared<std::unique_ptr<CameraDevices>>(std::move(cameras));
        o.beforeFirstScreen = [this, shared](World& world) {
            world.setCameras(std::move(*shared));
            world.setAudioOutput(std::make_unique<RecordingAudio>(played));
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        // In place of the ad service's video, which the start-up scene provided.
        h->world().services().provide<VisionRewardVideo>(video);
        ASSERT_TRUE(h->runUntil([&] { return h->session().IsConnected(); }));
        h->server().clearEmitted();
        ASSERT_TRUE(h->switchTo(scene::Vision));
        h->push("visionEnergy", nlohmann::json{{"energy", std::to_string(energy)}});
    }

    /// The host's two endpoints: the upload answers `uploadAnswer`; a sound is a silent WAV,
    /// except one whose name holds "missing".
    void routeHost() {
        host.route(Vision::kUploadPath, [this](const auto&) { return uploadAnswer; });
        host.route(Vision::kSoundPath, [](const harness::FakeWebHost::Request& r) {
            if (r.path.find("missing") != std::string::npos)
                return std::optional<harness::FakeWebHost::Answer>(
                    harness::FakeWebHost::Answer{404, "no such sound\n", "text/plain"});
            return std::optional<harness::FakeWebHost::Answer>(
                harness::FakeWebHost::Answer{200, harness::silentWav(), "audio/wav"});
        });
    }

    Vision& vision() { return *dynamic_cast<Vision*>(h->world().sceneController()); }
    Node& node(const std::string& name) { return *h->anyNode(name); }
    Pager& strip() { return *node("scrollSnap").getComponent<Pager>(); }
    Color tint(const std::string& name) { return node(name).getComponent<Image>()->color(); }
    /// The clips started since the last call, button clicks left out.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const auto& name : *played)
            if (name.find("ButtonClick") == std::string::npos) out.push_back(name);
        played->clear();
        return out;
    }
    /// Runs until the results are on screen (the wait indicator gone after a photo).
    bool waitForResults(double timeout = 5.0) {
        return h->runUntil([&] { return !node("pleaseWait").activeSelf(); }, timeout);
    }
};

}  // namespace wordsky::test
