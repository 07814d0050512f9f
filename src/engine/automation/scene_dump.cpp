/*
 * Flattens the live node trees and the stored preferences into one JSON document. The persistent
 * tree is walked first, then the scene tree, each depth first into the same array, so nesting
 * shows only in a node's path. A node gets extra keys only for the components it carries.
 */
#include "engine/automation/scene_dump.h"

#include <fmt/format.h>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky {
namespace {

std::string hexColor(Color c) {
    // Clamping keeps each channel at two hex digits; 0.5 becomes 127.5, rounds to 128 and prints
    // as 80.
    auto ch = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return fmt::format("#{:02X}{:02X}{:02X}{:02X}", ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// Appends the node before its children, so parents precede their descendants in `out`. The
// `persistent` flag is handed down unchanged.
void dumpNode(const Node& node, bool persistent, nlohmann::json& out) {
    nlohmann::json n;
    n["path"] = node.path();
    n["active"] = node.activeInHierarchy();
    if (persistent) n["persistent"] = true;
    if (!node.tag().empty()) n["tag"] = node.tag();
    if (auto* text = node.getComponent<Text>()) {
        n["text"] = text->displayedText();
        n["color"] = hexColor(text->color());
    }
    if (auto* image = node.getComponent<Image>()) {
        if (!image->sprite().empty()) n["sprite"] = image->sprite();
        if (const auto& picture = image->picture())
            n["picture"] = std::to_string(picture->width) + "x" + std::to_string(picture->height);
        // Shares its key with the text colour above; on a node with both, the image's colour wins.
        n["color"] = hexColor(image->color());
        if (image->fillMethod() != Image::FillMethod::None) n["fill"] = image->fillAmount();
    }
    if (auto* animator = node.getComponent<Animator>()) n["animator"] = animator->currentState();
    if (auto* slider = node.getComponent<Slider>()) n["slider"] = slider->value();
    if (auto* toggle = node.getComponent<Toggle>()) n["toggle"] = toggle->isOn();
    if (auto* input = node.getComponent<InputField>()) n["input"] = input->text();
    if (auto* dropdown = node.getComponent<Dropdown>()) n["dropdown"] = dropdown->value();
    // What a player hears: the source's last clip, whether the audio output is still playing
    // it and at what volume.
    if (auto* sound = node.getComponent<AudioSource>()) {
        n["sound"] = {{"lastPlayed", sound->lastPlayed()},
                      {"sounding", sound->isSounding()},
                      {"volume", sound->volume()},
                      {"mute", sound->mute()}};
    }
    if (auto* button = node.getComponent<Button>()) {
        n["button"] = button->operation().name;
        n["interactable"] = button->interactable();
    }
    out.push_back(std::move(n));
    for (const auto& child : node.children()) {
        // Skipping a destroyed child leaves out its whole subtree.
        if (!child->isDestroyed()) dumpNode(*child, persistent, out);
    }
}

}  // namespace

nlohmann::json dumpWorld(World& world) {
    nlohmann::json doc;
    doc["scene"] = world.currentSceneName();
    doc["time"] = world.clock().time();
    doc["timeScale"] = world.clock().timeScale();
    // Made an array explicitly, because a default json value is null and an empty world would
    // otherwise dump null instead of [].
    nlohmann::json nodes = nlohmann::json::array();
    for (const auto& child : world.persistentRoot().children()) dumpNode(*child, true, nodes);
    for (const auto& child : world.sceneRoot().children()) dumpNode(*child, false, nodes);
    doc["nodes"] = std::move(nodes);
    nlohmann::json prefs = nlohmann::json::object();
    for (const auto& e : world.prefs().entries()) {
        // Preference values are held as text, so numbers are converted to come out as JSON
        // numbers. Text that does not start with a number becomes 0.
        switch (e.type) {
            case Prefs::Type::Int:
                prefs[e.key] = std::atoi(e.value.c_str());
                break;
            case Prefs::Type::Float:
                prefs[e.key] = std::strtod(e.value.c_str(), nullptr);
                break;
            case Prefs::Type::String:
                prefs[e.key] = e.value;
                break;
        }
    }
    doc["prefs"] = std::move(prefs);
    return doc;
}

}  // namespace wordsky
