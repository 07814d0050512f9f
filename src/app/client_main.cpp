// The game client: a window (or a headless run), the persistent services and the scenes.
#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <thread>

#include "app/boot_game.h"
#include "engine/automation/script_runner.h"
#include "engine/log.h"
#include "engine/render/headless_renderer.h"
#include "engine/sdl/sdl_audio_output.h"
#include "engine/sdl/sdl_window.h"
#include "engine/still_camera.h"
#include "engine/v4l2_camera.h"
#include "engine/world.h"
#include "sdk/instance_channel.h"
#include "sdk/platform_services.h"
#include "sdk/services_settings.h"
#include "vision/vision.h"
#include "vision/vision_capture.h"

namespace {

using namespace wordsky;
using Clock = std::chrono::steady_clock;

// The values here are the defaults: the command line overwrites just the fields whose option is
// given.
struct Options {
    bool headless = false;
    bool fast = false;
    std::string script;
    std::string server = "http://127.0.0.1:5099";
    std::string prefs;
    std::string data;
    std::string language;
    std::string window = "540x960";
    bool fullscreen = false;
    // Counted in the world's unscaled time; 0 means no limit.
    double seconds = 0;
    /// Quit after this many frames (0: no limit).
    int frames = 0;
    // With 0 the seed already in `WorldConfig` is left alone.
    std::uint64_t seed = 0;
    /// Data pairs of an opened notification, e.g. notification_type=game_invite game_id=123.
    std::vector<std::string> notification;
    /// A wordsky:// link to open.
    std::string link;
    /// The camera: "auto", "still", or a picture or folder of pictures for the still camera.
    std::string camera = "auto";
};

/// Drives the world frame by frame: in real time in a window, and in real time headless
/// too unless `fast` (the server needs real seconds to answer).
class Host : public ScriptHost {
  public:
    // `main` passes one of `window` and `headless` and null for the other; `step`, `screenshot`
    // and `resizeWindow` choose their path by whether `window_` is null.
    Host(World& world, SdlWindow* window, HeadlessRenderer* headless, bool fast)
        : world_(world), window_(window), headless_(headless), fast_(fast), last_(Clock::now()) {}

    World& world() override { return world_; }
    /// Runs before every frame (the hand-over channel of later starts is read here).
    std::function<void()> beforeFrame;
    bool closed() const { return closed_; }

    // One frame in a fixed order: handed-over messages first, then window events, so that both are
    // known to the frame drawn next, and the waiting last.
    void step() override {
        if (beforeFrame) beforeFrame();
        // A closed window ends the step before a frame is drawn. `closed_` is kept besides the
        // world's quit request because the main loop tests both.
        if (window_ && !window_->pollEvents(world_)) {
            closed_ = true;
            world_.quit();
            return;
        }
        const auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last_).count();
        // A fixed sixtieth of a second makes fast runs independent of the machine's speed. It also
        // stands in when the clock has not moved between two steps, so the world does not get a
        // zero or negative time step.
        if (fast_ || dt <= 0) dt = 1.0 / 60.0;
        last_ = now;
        world_.frame(dt);
        if (window_) {
            window_->pace(world_.device().targetFrameRate());
        } else if (!fast_) {
            // The wait is measured from the start of the frame, not from its end: after 6 ms of
            // work about 10.7 ms are slept, and a frame that took longer than 16.667 ms is not
            // delayed at all.
            std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
        }
    }

    void advance(double seconds) override {
        const double until = world_.clock().unscaledTime() + seconds;
        // The small tolerance absorbs rounding in the summed frame times. Advancing 0.3 seconds at
        // 1/60 takes 18 frames; if their sum ended a hair below 0.3, a 19th would run without it.
        // A quit request ends the wait early.
        while (world_.clock().unscaledTime() + 1e-6 < until && !world_.device().quitRequested())
            step();
    }

    bool screenshot(const std::filesystem::path& file) override {
        // The cast gives both branches the common type `Renderer*`. With neither renderer the
        // pointer is null and the answer is false.
        Renderer* r = window_ ? &window_->renderer() : static_cast<Renderer*>(headless_);
        return r && r->screenshot(world_, file);
    }

    std::string resizeWindow(int width, int height, bool fullscreen) override {
        if (!window_) return ScriptHost::resizeWindow(width, height, fullscreen);
        // An empty string means success to the caller, any other text is the error. Without a
        // window the base class gives the answer.
        if (!window_->resize(width, height, fullscreen)) return "the window cannot be resized";
        // The window system answers with its own events; let a few frames take them in.
        advance(0.3);
        return "";
    }

  private:
    World& world_;
    SdlWindow* window_;
    HeadlessRenderer* headless_;
    bool fast_;
    Clock::time_point last_;
    bool closed_ = false;
};

/// The still camera's scene: `pictures` over a plain background, inside the part of the
/// picture a photo keeps, so that a photo frames the whole picture.
StillCameraScene stillScene(std::vector<std::filesystem::path> pictures) {
    StillCameraScene scene;
    scene.pictures = std::move(pictures);
    const int w = Vision::kCameraWidth, h = Vision::kCameraHeight;
    const vision::CaptureRect keep = vision::captureRect(w, h);
    // A margin of 12 % on both sides leaves 76 % of the kept width: a part 200 pixels wide gets an
    // inset of 24 and a picture area of 152.
    const float inset = 0.12f * keep.width();
    scene.left = (keep.left + inset) / w;
    scene.right = (keep.right - inset) / w;
    // The capture rectangle counts rows from the bottom, the scene from the top. In a picture 480
    // high with the kept part from 100 to 300, the middle is 200 from the bottom and so 280 from
    // the top.
    const float middle = h - (keep.bottom + keep.top) / 2.0f;  // from the top
    // The height is taken from the width, which makes the area square in pixels, and the result is
    // a fraction of the picture height. With a middle of 280 and a side of 152, top is 204 / 480 =
    // 0.425 and bottom 356 / 480, about 0.742.
    scene.top = (middle - (keep.width() - 2 * inset) / 2) / h;
    scene.bottom = (middle + (keep.width() - 2 * inset) / 2) / h;
    return scene;
}

/// The cameras `choice` names (see Options::camera); an empty still camera when none fits.
std::unique_ptr<CameraDevices> chooseCameras(const std::string& choice, World& world) {
    // "auto" without a video device falls through to the still pictures below.
    if (choice == "auto") {
        auto webcams = std::make_unique<V4l2Cameras>();
        if (!webcams->names().empty()) return webcams;
    }
    if (choice == "auto" || choice == "still") {
        // The first resource root that holds word pictures wins; later roots are not mixed in.
        for (const auto& root : world.resources().roots()) {
            auto pictures = stillPicturesIn(root / "Words" / "Images");
            if (!pictures.empty())
                return std::make_unique<StillPictureCameras>(stillScene(std::move(pictures)));
        }
        return std::make_unique<StillPictureCameras>(stillScene({}));
    }
    // Anything else is a path. `main` has already refused one without pictures before it calls
    // this.
    return std::make_unique<StillPictureCameras>(stillScene(stillPicturesIn(choice)));
}

// Reads "540x960" into 540 and 960. On false the outputs may already be changed, so the caller
// must not use them.
bool parseWindowSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        // `stoi` throws on a missing number, as in "540x", and on one too large for an int; both
        // end in false. It ignores text after the digits, so "540x960px" is accepted.
        w = std::stoi(text.substr(0, x));
        h = std::stoi(text.substr(x + 1));
    } catch (...) {
        return false;
    }
    return w >= 100 && h >= 100;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"wordsky: a word game for learning languages"};
    app.set_version_flag("--version", std::string("wordsky ") + WORDSKY_VERSION);
    Options o;
    app.add_flag("--headless", o.headless, "Run without a window");
    app.add_flag("--fast", o.fast, "Headless: run frames as fast as possible (virtual time)");
    app.add_option("--script", o.script, "Run an automation script, then quit");
    app.add_option("--server", o.server, "Game server address, e.g. http://127.0.0.1:5099");
    app.add_option("--prefs", o.prefs, "Preference store file");
    app.add_option("--data", o.data, "Folder for the device id and cached settings");
    app.add_option("--language", o.language, "Device language tag, e.g. tr_TR.UTF-8");
    app.add_option("--window", o.window, "Window size WxH");
    app.add_flag("--fullscreen", o.fullscreen, "Open full screen");
    app.add_option("--seconds", o.seconds, "Quit after this many seconds");
    app.add_option("--frames", o.frames, "Quit after this many drawn frames")
        ->check(CLI::PositiveNumber);
    app.add_option("--seed", o.seed, "Seed of the game's randomness (0: random)");
    app.add_option("--notification", o.notification,
                   "Open the game as from a notification: its data pairs, e.g. "
                   "notification_type=game_invite game_id=123")
        ->expected(1, 16);
    app.add_option("--camera", o.camera,
                   "The camera: auto (the first video device, else still pictures), still (the "
                   "word pictures in front of a still camera), or a picture or folder of "
                   "pictures for the still camera");
    app.add_option("link", o.link, "A link to open, e.g. wordsky://MainMenu/data/1");
    // Returns from `main` right here for help, version and bad arguments, so the code below sees
    // parsed options only.
    CLI11_PARSE(app, argc, argv);

    // Empty when no notification was asked for, which is different from one whose pairs could not
    // be parsed: that ends the program with status 2, as the other usage errors do.
    std::optional<std::map<std::string, std::string>> notification;
    if (!o.notification.empty()) {
        notification = sdk::parseNotificationData(o.notification);
        if (!notification) {
            std::cerr << "wordsky: --notification needs up to 16 pairs KEY=VALUE (keys of letters, "
                         "digits and _)\n";
            return 2;
        }
    }

    if (sessionUrlFor(o.server).empty()) {
        std::cerr << "wordsky: --server must be an http:// or https:// address without a path\n";
        return 2;
    }

    WorldConfig config;
    if (!o.data.empty()) {
        config.dataFolder = o.data;
        config.prefsFile = std::filesystem::path(o.data) / "prefs.db";
        // A data folder is a device of its own, with its own cache.
        config.cacheFolder = std::filesystem::path(o.data) / "cache";
    }
    // Comes after the data folder so that an explicit --prefs wins over the `prefs.db` placed in
    // that folder.
    if (!o.prefs.empty()) config.prefsFile = o.prefs;
    config.deviceLanguage = o.language;
    if (o.seed) config.seed = o.seed;
    // One client per data folder: a later start with a link or a notification hands it to the
    // running one and ends, as a phone brings the open application to the front.
    const auto channelPath = sdk::InstanceChannel::socketPathFor(config.dataFolder);
    // A scripted run is never handed over: its script has to drive a client of its own.
    if (o.script.empty() && (notification || !o.link.empty())) {
        // Starts as true so that a notification without a link is still sent. If the link cannot
        // be delivered, the notification is not tried and this process becomes the client itself.
        bool handed = true;
        if (!o.link.empty())
            handed = sdk::InstanceChannel::send(channelPath,
                                                {sdk::InstanceMessage::Kind::Link, o.link, {}});
        if (handed && notification) {
            handed = sdk::InstanceChannel::send(
                channelPath, {sdk::InstanceMessage::Kind::Notification, "", *notification});
        }
        if (handed) {
            std::cerr << "wordsky: handed to the client that is already running\n";
            return 0;
        }
    }
    // Reached when nothing was handed over. The result may be null, and the client then runs
    // without listening for later starts.
    auto channel = sdk::InstanceChannel::listen(channelPath);

    // The two keywords are compared as plain text, so a folder that is really named "still" has to
    // be given as "./still".
    if (o.camera != "auto" && o.camera != "still" && stillPicturesIn(o.camera).empty()) {
        std::cerr << "wordsky: --camera " << o.camera
                  << " is no PNG or JPEG picture and no folder holding one\n";
        return 2;
    }
    World world(config);
    // Needs the finished world, because the search for word pictures goes through its resource
    // roots.
    world.setCameras(chooseCameras(o.camera, world));
    const auto settings = sdk::loadServicesSettings(world.device().dataFolder() / "services.json");
    // Push and intents also keep variables of their own: the same objects go to the game as
    // services and are fed below by `deliver`.
    auto push =
        std::make_shared<sdk::DesktopPushMessaging>(world.device().dataFolder() / "push-token");
    auto intents = std::make_shared<sdk::DesktopAppIntents>();
    sdk::PlatformServices::Set services;
    services.gameServices = std::make_shared<sdk::DesktopGameServicesSignIn>(settings.gameServices);
    services.socialLogin = std::make_shared<sdk::DesktopSocialLogin>(settings.socialLogin);
    services.storePage =
        std::make_shared<sdk::StorePage>(settings.storeLink, std::make_shared<sdk::XdgUrlOpener>());
    services.push = push;
    services.intents = intents;
    services.ads = std::make_shared<sdk::DesktopAdvertising>(settings.ads);
    services.analytics =
        std::make_shared<sdk::DesktopAnalytics>(world.device().dataFolder() / "analytics.log");
    services.cameraPermission = std::make_shared<sdk::DesktopCameraPermission>(
        settings.camera, world.device().dataFolder() / "services.json");
    services.shareSheet =
        std::make_shared<sdk::DesktopShareSheet>(std::make_shared<sdk::XdgUrlOpener>());

    // One of these is filled, and the other stays null and is passed to `Host` as such.
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<HeadlessRenderer> headless;
    if (o.headless) {
        headless = std::make_unique<HeadlessRenderer>();
        world.setRenderer(headless.get());
    } else {
        WindowOptions wo;
        wo.fullscreen = o.fullscreen;
        if (!parseWindowSize(o.window, wo.width, wo.height)) {
            std::cerr << "wordsky: --window needs WxH, e.g. 540x960\n";
            return 2;
        }
        if (auto icon = world.resources().find("Icons/wordsky", {".svg"})) wo.icon = *icon;
        window = std::make_unique<SdlWindow>(wo);
        world.setRenderer(&window->renderer());
        world.setAudioOutput(createAudioOutput());
    }

    Host host(world, window.get(), headless.get(), o.fast);
    if (channel) {
        // The captured references stay valid because `channel`, `intents` and `push` are declared
        // before `host` and so outlive it.
        host.beforeFrame = [&] {
            channel->poll([&](const sdk::InstanceMessage& m) {
                if (m.kind == sdk::InstanceMessage::Kind::Link) {
                    intents->deliver(m.link);
                } else {
                    push->deliver({m.data, true});
                }
            });
        };
    }
    GameBoot boot;
    boot.server = o.server;
    boot.platform = services;
    try {
        bootGame(world, std::move(boot));
    } catch (const std::exception& e) {
        std::cerr << "wordsky: the game cannot start: " << e.what() << "\n";
        return 1;
    }
    // The start's own link and notification take the same `deliver` path as those handed over
    // later, once the game has been booted with these services.
    if (notification) push->deliver({*notification, true});
    if (!o.link.empty()) intents->deliver(o.link);

    int status = 0;
    // A script sets the length of its own run: --seconds and --frames are not looked at, since
    // this branch returns before the loop that tests them.
    if (!o.script.empty()) {
        ScriptRunner runner(host);
        const auto result = runner.runFile(o.script);
        if (!result.ok) {
            std::cerr << "wordsky: " << o.script << ":" << result.line << ": " << result.message
                      << "\n";
            status = 1;
        }
        world.quit();
        return status;
    }
    // A number beyond reach stands for no limit, which keeps the loop condition to one comparison.
    const double until = o.seconds > 0 ? o.seconds : 1e300;
    // The limits are tested before each step: --frames 3 runs frames 0, 1 and 2 and stops. With
    // --fast the time limit can pass much sooner than in real seconds.
    for (int frame = 0; !world.device().quitRequested() && !host.closed() &&
                        world.clock().unscaledTime() < until && (o.frames == 0 || frame < o.frames);
         ++frame)
        host.step();
    world.quit();
    return status;
}
