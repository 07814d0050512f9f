#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "harness/game_harness.h"

namespace wordsky::test {

/// The main menu of the real game on the fake server, opened as a returning player would reach
/// it, with helpers to push replies and read what the menu sent and shows.
struct MenuTest : ::testing::Test {
    std::unique_ptr<harness::GameHarness> h;

    void open(const std::function<void(Prefs&)>& prefs = {}) {
        harness::GameOptions o;
        o.prefs = [prefs](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::userName, "Kestrel42");
            if (prefs) prefs(p);
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        ASSERT_TRUE(h->connectSession());
        h->hub().trackingLoginAccepted();
        ASSERT_TRUE(h->switchTo(scene::MainMenu));
        settle();
        h->server().clearEmitted();
    }
    /// Lets the session deliver what the menu sent.
    void settle(double seconds = 0.2) { h->settle(seconds); }
    /// The requests sent since the last clear, tracking events and the watchdog's probes left
    /// out.
    std::vector<std::string> requests() {
        settle();
        std::vector<std::string> out;
        for (const auto& name : h->server().emittedNames()) {
            if (name != "playerEvent" && name != "checkConnection") out.push_back(name);
        }
        return out;
    }
    nlohmann::json lastData(const std::string& event) {
        settle();
        auto e = h->server().lastEmitted(event);
        return e && e->data ? *e->data : nlohmann::json();
    }
    Node& node(const std::string& name) {
        Node* n = h->anyNode(name);
        if (!n) ADD_FAILURE() << "no node " << name;
        static Node none("none");
        return n ? *n : none;
    }
    /// The element `path` below the node called `name`.
    Node* at(const std::string& name, const std::string& path) { return node(name).find(path); }
    static std::string textAt(Node* n) {
        auto* t = n ? n->getComponent<Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    static std::string spriteAt(Node* n) {
        auto* i = n ? n->getComponent<Image>() : nullptr;
        return i ? i->sprite() : "<none>";
    }
    static bool shown(Node* n) { return n && n->activeSelf(); }
    /// Clicks the button of `n` as a tap on it would, when it takes taps.
    static void click(Node* n) {
        auto* b = n ? n->getComponent<Button>() : nullptr;
        ASSERT_TRUE(b) << (n ? n->name() : "null") << " has no button";
        if (b->enabled() && b->interactable()) b->click();
    }
    static bool takesTaps(Node* n) {
        auto* b = n ? n->getComponent<Button>() : nullptr;
        return b && b->enabled() && b->interactable();
    }
    /// The children of `container` that the next frame keeps.
    static std::vector<Node*> rows(Node& container) {
        std::vector<Node*> out;
        for (const auto& child : container.children()) {
            if (!child->isDestroyed()) out.push_back(child.get());
        }
        return out;
    }
    std::string lastSound() {
        return h->world().findByName("SoundEffect")->getComponent<AudioSource>()->lastPlayed();
    }
    /// The texts of the message popups on screen, topmost last.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (Node* popup : h->popups()) {
            out.push_back(textAt(popup->find("Popup/Header/Title")) + " / " +
                          textAt(popup->find("Popup/Content/Text")));
        }
        return out;
    }
};

/// A list of eleven texts, one per language: "<stem> <language>".
inline nlohmann::json texts(const std::string& stem) {
    nlohmann::json list = nlohmann::json::array();
    for (int l = 0; l < 11; ++l) list.push_back(stem + " " + std::to_string(l));
    return list;
}

}  // namespace wordsky::test
