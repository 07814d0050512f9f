#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <vector>

#include "content/localization_case.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/node.h"
#include "engine/world.h"
#include "harness/game_harness.h"

namespace wordsky::test {

/// The real main menu on the fake server, for the character chooser and the egg store: a
/// returning player whose character in use is `character`, with the tutorial out of the way.
struct StoreMenu : ::testing::Test {
    std::unique_ptr<harness::GameHarness> h;

    void open(const std::string& character = "Owl") {
        harness::GameOptions o;
        o.prefs = [character](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::userName, "Kestrel42");
            prefSet(p, pref::characterName, character);
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        ASSERT_TRUE(h->connectSession());
        h->hub().trackingLoginAccepted();
        h->server().clearEmitted();
        ASSERT_TRUE(h->switchTo(scene::MainMenu));
        h->advance(0.3);
    }
    /// The title of the message popup on top, "" when none is open.
    std::string popupTitle() {
        const auto popups = h->popups();
        if (popups.empty()) return "";
        Node* title = popups.back()->find("Popup/Header/Title");
        auto* text = title ? title->getComponent<Text>() : nullptr;
        return text ? text->text() : "";
    }
    std::string text(const std::string& key) { return h->hub().GetText(key); }
    /// The text of `key` as a popup's title shows it (in capitals, in English).
    std::string title(const std::string& key) { return toUpperCase(text(key), 0); }
    void closeMessage() {
        h->tap("FrontCanvas/SmallPopup/Popup/Buttons/Button1");
        h->advance(0.5);
    }
    bool shown(const std::string& name) {
        Node* node = h->anyNode(name);
        return node && node->activeInHierarchy();
    }
};

/// Collects the lines written to the game's log while it lives.
class LogLines {
  public:
    LogLines() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
        sink_->set_pattern("%v");
        spdlog::default_logger()->sinks().push_back(sink_);
    }
    ~LogLines() {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    std::vector<std::string> lines() const { return sink_->last_formatted(); }
    /// How many lines contain `needle`.
    std::size_t count(const std::string& needle) const {
        std::size_t n = 0;
        for (const auto& line : lines()) n += line.find(needle) != std::string::npos;
        return n;
    }

  private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace wordsky::test
