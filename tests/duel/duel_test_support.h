// The duel screen on the real game and the fake server: a matched player whose screen has just
// opened, with helpers to count down, show words and read the screen.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "duel/game_multi.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/node.h"
#include "engine/world.h"
#include "harness/game_harness.h"

namespace wordsky::duel_test {

using nlohmann::json;

/// Lines the default logger writes while it is installed.
class LogLines {
  public:
    LogLines() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
        sink_->set_pattern("%v");
        spdlog::default_logger()->sinks().push_back(sink_);
    }
    ~LogLines() {
        auto& sinks = spdlog::default_logger()->sinks();
        std::erase(sinks, sink_);
    }
    std::size_t count() const { return sink_->last_formatted().size(); }
    /// Lines containing `needle`.
    int with(const std::string& needle) const {
        int n = 0;
        for (const auto& line : sink_->last_formatted())
            n += line.find(needle) != std::string::npos;
        return n;
    }

  private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

struct DuelScreen : ::testing::Test {
    std::unique_ptr<harness::TempDir> data;
    std::unique_ptr<harness::GameHarness> h;

    /// Boots a returning player matched with "Owl friend" and opens the duel screen; the
    /// emitted events are cleared just before it opens. Advertisements fail to load unless
    /// `ads` gives their settings, so that none covers the result.
    void open(const std::function<void(Prefs&)>& prefs = {},
              const json& ads = {{"failLoads", true}}) {
        h.reset();
        data = std::make_unique<harness::TempDir>();
        data->write("services.json", json{{"ads", ads}}.dump());
        harness::GameOptions o;
        o.dataFolder = data->path();
        o.prefs = [prefs](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::userName, "Kestrel42");
            prefSet(p, pref::characterName, "Fox");
            prefSet(p, pref::rakipID, "77");
            prefSet(p, pref::rakipUserName, "Owl friend");
            prefSet(p, pref::rakipCharacterName, "Owl");
            prefSet(p, pref::rakipArkadasmi, "0");
            prefSet(p, pref::nativeLanguage, 0);
            prefSet(p, pref::targetLanguage, 1);
            if (prefs) prefs(p);
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        ASSERT_TRUE(h->runUntil([&] { return h->session().IsConnected(); }));
        h->server().clearEmitted();
        ASSERT_TRUE(h->switchTo(scene::GameMulti));
    }

    GameMulti& duel() { return *dynamic_cast<GameMulti*>(h->world().sceneController()); }
    Node& node(const std::string& name) {
        Node* n = h->anyNode(name);
        EXPECT_NE(n, nullptr) << name;
        return *n;
    }
    bool shown(const std::string& name) {
        Node* n = h->anyNode(name);
        return n && n->activeInHierarchy();
    }
    std::string state(const std::string& path) {
        Node* n = h->anyNode(path);
        if (!n && h->world().sceneRoot().find(path)) n = h->world().sceneRoot().find(path);
        auto* a = n ? n->getComponent<Animator>() : nullptr;
        return a ? a->currentState() : "";
    }
    std::string lastPlayed(const std::string& source) {
        return node(source).getComponent<AudioSource>()->lastPlayed();
    }
    double timeScale() { return h->world().clock().timeScale(); }

    static json words(int a, int b, int c) { return {{"word1", a}, {"word2", b}, {"word3", c}}; }
    /// The server's countdown and the start with `w`.
    void startDuel(const json& w = words(10, 11, 12)) {
        for (const char* step : {"go3", "go2", "go1", "go"}) h->push(step);
        h->push("start", w);
    }
    /// Runs frames until the pictures have grown to their size.
    void grow() {
        ASSERT_TRUE(h->runUntil(
            [&] { return duel().picture(1).scale.x >= FlyingPictures::kGrownScale; }, 2.0));
    }
    /// Runs frames until the pictures are up in view, then taps the one at `place`.
    void tapPicture(int place) {
        ASSERT_TRUE(h->runUntil([&] { return duel().picture(place).position.y > -3.0f; }, 3.0));
        const Node& p = duel().picture(place);
        h->tapWorld(p.position.x, p.position.y);
    }
    int emitted(const std::string& name) { return h->server().countEmitted(name); }
};

}  // namespace wordsky::duel_test
