#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/camera.h"
#include "engine/node.h"
#include "engine/world.h"
#include "harness/game_harness.h"
#include "platform/admob_manager.h"
#include "sdk/desktop_advertising.h"
#include "solo/game.h"
#include "solo/sprite_touch.h"

namespace wordsky::solo_test {

using nlohmann::json;

/// The first episode of the shipped word files: "WILD ANIMALS 1", nine words.
constexpr int kFirstEpisode = 0;

/// The developer log's lines while it lives.
class LogLines {
  public:
    LogLines() : sink_(std::make_shared<Sink>()) {
        spdlog::default_logger()->sinks().push_back(sink_);
    }
    ~LogLines() {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    /// The lines that contain `needle`.
    std::vector<std::string> with(const std::string& needle) const {
        std::vector<std::string> out;
        for (const auto& line : sink_->lines()) {
            if (line.find(needle) != std::string::npos) out.push_back(line);
        }
        return out;
    }

  private:
    class Sink : public spdlog::sinks::base_sink<std::mutex> {
      public:
        std::vector<std::string> lines() {
            std::lock_guard<std::mutex> lock(mutex_);
            return lines_;
        }

      protected:
        void sink_it_(const spdlog::details::log_msg& msg) override {
            lines_.emplace_back(msg.payload.data(), msg.payload.size());
        }
        void flush_() override {}

      private:
        std::vector<std::string> lines_;
    };
    std::shared_ptr<Sink> sink_;
};

/// How a test starts the single-player game.
struct SoloOptions {
    int episode = kFirstEpisode;
    /// The "ads" entry of the services settings.
    json ads = {{"loadSeconds", 0.5}, {"videoSeconds", 2.0}};
    /// Resource roots before the real ones (a word database or a start-up scene of the test).
    std::vector<std::filesystem::path> extraRoots;
};

/// The real game booted on the fake server, opened on the single-player screen as the map
/// opens it, with frames the tests can size.
struct SoloGame {
    harness::TempDir data;
    std::unique_ptr<harness::GameHarness> h;

    explicit SoloGame(SoloOptions options = {}) {
        data.write("services.json", json{{"ads", options.ads}}.dump());
        harness::GameOptions o;
        o.dataFolder = data.path();
        o.extraRoots = options.extraRoots;
        o.prefs = [episode = options.episode](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::userName, "Kestrel42");
            prefSet(p, pref::soundVolume, 0.8f);
            prefSet(p, pref::selectedEpisodeID, episode);
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
    }

    /// Waits for the session and opens "Game" through the scene switch. Its first update runs
    /// in a frame of `firstFrame` seconds.
    bool open(double firstFrame = harness::SceneHarness::kFrame) {
        if (!h->runUntil([&] { return h->session().IsConnected(); })) return false;
        h->hub().SceneLoad(scene::Game);
        h->world().frame(firstFrame);
        if (h->world().currentSceneName() != scene::Game) return false;
        h->world().frame(firstFrame);
        return true;
    }

    World& world() { return h->world(); }
    Game& game() { return *dynamic_cast<Game*>(world().sceneController()); }
    AdMob_Manager& admob() { return world().services().get<AdMob_Manager>(); }
    sdk::DesktopAdvertising& ads() {
        return *dynamic_cast<sdk::DesktopAdvertising*>(
            world().services().get<sdk::PlatformServices>().ads());
    }

    /// A round is in flight and its pictures have grown enough to be tapped.
    bool roundReady() {
        return world().currentSceneName() == scene::Game && game().roundInFlight() &&
               game().picture(1).scale.x >= 0.9f;
    }
    bool waitRound(double timeout = 10.0) {
        return h->runUntil([&] { return roundReady(); }, timeout);
    }
    /// Taps the picture at `place` where it shows now (beside a picture over it); runs
    /// frames until it shows.
    void tapPlace(int place) {
        std::optional<Vec2> at;
        ASSERT_TRUE(h->runUntil([&] { return (at = game().tapPointOf(place)).has_value(); }))
            << "picture " << place << " stays covered";
        h->tapWorld(at->x, at->y);
    }
    /// A place whose picture is not the spoken word.
    int wrongPlace() { return game().truePlace % 3 + 1; }
    /// Waits for the next round and answers it.
    void answer(bool right) {
        ASSERT_TRUE(waitRound()) << "no round came";
        tapPlace(right ? game().truePlace : wrongPlace());
    }

    /// Three wrong answers, then the loss 3 s later.
    void lose() {
        for (int i = 0; i < 3; ++i) answer(false);
        ASSERT_TRUE(h->runUntil([&] { return game().gameOver; }, 4.0));
        h->step();  // an ad shown at the end covers the window from the next frame
    }
    /// Every word learned without a mistake, then the win 1.5 s later.
    void win() {
        while (!game().kelimeler.empty()) answer(true);
        ASSERT_TRUE(h->runUntil([&] { return game().gameOver; }, 2.0));
        h->step();
    }

    /// The analytics events logged so far, in order.
    std::vector<std::string> analytics() {
        std::vector<std::string> out;
        std::ifstream in(data.path() / "analytics.log");
        std::string line;
        while (std::getline(in, line)) out.push_back(json::parse(line)["event"]);
        return out;
    }
    Node* adOverlay() {
        return world().persistentRoot().child(sdk::DesktopAdvertising::kOverlayName);
    }
    void closeAd() {
        h->tap(std::string(sdk::DesktopAdvertising::kOverlayName) + "/Panel/CloseButton");
    }
    /// The `kelime_id` of every emitted `event`, in order.
    std::vector<std::string> answers(const std::string& event) {
        std::vector<std::string> out;
        for (const auto& e : h->server().emitted()) {
            if (e.name == event) out.push_back((*e.data)["kelime_id"]);
        }
        return out;
    }
};

}  // namespace wordsky::solo_test
