/*
 * Drives the game from a text script, one step per line, by queuing input and stepping the host as
 * a player's actions would. ScriptRunner splits each line into a command and its arguments, and
 * runStep() either handles it or offers it to the scene's controller. PlayerActions finds the
 * target, works out its screen point and sends the pointer or key events. Errors travel back as
 * strings, where an empty one means success, and the first error ends the script.
 */
#include "engine/automation/script_runner.h"

#include <fstream>
#include <sstream>

#include "engine/automation/scene_dump.h"
#include "engine/camera.h"
#include "engine/controller.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"

namespace wordsky {
namespace {

// Stripping '\r' as well lets scripts with Windows line endings run.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool parseNumber(const std::string& text, double& out) {
    std::istringstream in(text);
    in >> out;
    // Requiring the end of the text rejects trailing characters: "1.5" passes, "1.5s" does not.
    return !in.fail() && in.eof();
}

// The label a player reads on a button: its own text or the first active text inside.
bool buttonShows(const Node& button, const std::string& text) {
    // Compares the whole label, so "Play" does not match a button reading "Play again".
    for (auto* t : button.getComponentsInChildren<Text>()) {
        if (trim(t->displayedText()) == text) return true;
    }
    return false;
}

// A button the player can see: a faded-out one (a closed step, a popup gone) is no choice
// even when it lies above the one meant.
bool seenButton(const Button* button, const Node& node) {
    return button && button->isActiveAndEnabled() && ui::effectiveAlpha(node) > 0.0f;
}

constexpr double kFrame = 1.0 / 60.0;

// Names are case-sensitive, and `key` keeps its old value when none matches.
bool parseKey(const std::string& name, Key& key) {
    static const std::pair<const char*, Key> kNames[] = {
        {"Escape", Key::Escape}, {"Back", Key::Back},
        {"Enter", Key::Enter},   {"Backspace", Key::Backspace},
        {"Left", Key::Left},     {"Right", Key::Right},
        {"Up", Key::Up},         {"Down", Key::Down},
        {"Space", Key::Space},   {"1", Key::Digit1},
        {"2", Key::Digit2},      {"3", Key::Digit3},
        {"J", Key::J},           {"E", Key::E}};
    for (const auto& [text, value] : kNames) {
        if (name == text) {
            key = value;
            return true;
        }
    }
    return false;
}

}  // namespace

// Canvas nodes are aimed at through their screen rectangle, others through the main camera. With
// no camera, the node's position is used as screen coordinates unchanged.
Vec2 PlayerActions::screenPointOf(const Node& node) {
    if (ui::canvasOf(node)) {
        const Rect clip = ui::clipRect(node);
        const Rect r = ui::screenRect(node);
        // Aim at the visible part of an element partly scrolled out of its viewport.
        const float x0 = std::max(r.x, clip.x), x1 = std::min(r.x + r.width, clip.x + clip.width);
        const float y0 = std::max(r.y, clip.y), y1 = std::min(r.y + r.height, clip.y + clip.height);
        // An element spanning x 0 to 100 in a viewport starting at 60 is tapped at x 80. When no
        // part is visible, the plain centre is used.
        if (x1 > x0 && y1 > y0) return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
        return r.center();
    }
    if (Camera* cam = Camera::main(host_.world()))
        return cam->worldToScreen({node.position.x, node.position.y});
    return {node.position.x, node.position.y};
}

// Press and release are both queued before the first step, and two frames have run by the time
// this returns.
void PlayerActions::tapScreen(Vec2 screen) {
    Input& input = host_.world().input();
    input.queuePointerDown(screen);
    input.queuePointerUp(screen);
    host_.step();
    host_.step();
}

std::string PlayerActions::tapNode(Node& node, const std::string& what) {
    if (!node.activeInHierarchy()) return what + " is not active";
    const Vec2 point = screenPointOf(node);
    // Only canvas nodes are checked for something lying on top; a node outside a canvas is tapped
    // without that test.
    if (ui::canvasOf(node)) {
        Node* hit = ui::hitTest(host_.world(), point);
        // The hit must land on the node, inside it, or on a parent that handles it.
        if (!hit || !(hit->isWithin(node) || node.isWithin(*hit))) {
            return what + " is covered by " +
                   (hit ? "\"" + hit->path() + "\"" : "nothing that takes taps");
        }
    }
    tapScreen(point);
    return "";
}

std::string PlayerActions::tap(const std::string& path) {
    Node* node = host_.world().findPath(path);
    if (!node) return "no active node at \"" + path + "\"";
    return tapNode(*node, "\"" + path + "\"");
}

// Tries the rows of expanded dropdowns first, then buttons. Option text must match exactly, while
// button labels are trimmed before comparing.
std::string PlayerActions::tapText(const std::string& text) {
    const auto list = ui::drawList(host_.world());
    // An open list lies over everything else, so its rows come first.
    for (Node* node : list) {
        auto* dropdown = node->getComponent<Dropdown>();
        if (!dropdown || !dropdown->expanded() || !dropdown->isActiveAndEnabled()) continue;
        const auto& options = dropdown->options();
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i] != text) continue;
            // Rows count down from the top edge, where y is largest. With y 100, height 120 and
            // rows of 40, row 0 is tapped at y 200 and row 2 at y 120.
            const Rect open = dropdown->openListRect();
            const float row = dropdown->rowHeight();
            tapScreen(
                {open.center().x, open.y + open.height - (static_cast<float>(i) + 0.5f) * row});
            return "";
        }
    }
    // Walks the draw list backwards to meet the topmost button first. The first match decides the
    // result: if it is covered, that error is returned and no other button is tried.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto* button = (*it)->getComponent<Button>();
        if (!seenButton(button, **it) || !buttonShows(**it, text)) continue;
        return tapNode(**it, "the button showing \"" + text + "\"");
    }
    return "no active button or open list shows \"" + text + "\"";
}

std::string PlayerActions::press(const std::string& operation) {
    const OperationRef wanted = OperationRef::parse(operation);
    // Without a colon in the step, only the operation name has to match, so the topmost visible
    // button with that name is tapped whatever its argument.
    const bool withArgument = operation.find(':') != std::string::npos;
    const auto list = ui::drawList(host_.world());
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto* button = (*it)->getComponent<Button>();
        if (!seenButton(button, **it)) continue;
        if (button->operation().name != wanted.name) continue;
        if (withArgument && button->operation().argument != wanted.argument) continue;
        return tapNode(**it, "the button bound to \"" + operation + "\"");
    }
    return "no active button is bound to \"" + operation + "\"";
}

std::string PlayerActions::tapWorld(Vec2 world) {
    Camera* cam = Camera::main(host_.world());
    if (!cam) return "the scene has no camera";
    tapScreen(cam->worldToScreen(world));
    return "";
}

void PlayerActions::pressKey(Key key) {
    host_.world().input().queueKey(key);
    host_.step();
}

// Takes steps + 2 frames: one for the press, one for each move and one for the release.
void PlayerActions::drag(Vec2 from, Vec2 to, int steps) {
    Input& input = host_.world().input();
    input.queuePointerDown(from);
    host_.step();
    // At least one step avoids dividing by zero below and makes sure the pointer reaches `to`
    // before it is released.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Starts at 1 because the press already happened at `from`; four steps from x 0 to 100
        // visit 25, 50, 75 and 100.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        input.queuePointerMove({lerp(from.x, to.x, t), lerp(from.y, to.y, t)});
        host_.step();
    }
    input.queuePointerUp(to);
    host_.step();
}

std::string PlayerActions::type(const std::string& path, const std::string& text) {
    Node* node = host_.world().findPath(path);
    if (!node) return "no active node at \"" + path + "\"";
    auto* field = node->getComponent<InputField>();
    if (!field) return "\"" + path + "\" is not an input field";
    // A field that already has the focus is typed into directly, without another tap.
    if (!field->focused()) {
        if (auto error = tapNode(*node, "\"" + path + "\""); !error.empty()) return error;
    }
    // A tap that landed may still leave the field unfocused, and the text would then not go to it.
    if (!field->focused()) return "\"" + path + "\" does not take the keyboard";
    host_.world().input().queueText(text);
    host_.step();
    return "";
}

// Matches any part of a visible text, unlike tapText(), which wants the whole label.
bool PlayerActions::showsText(const std::string& text) {
    for (Node* node : ui::drawList(host_.world())) {
        auto* t = node->getComponent<Text>();
        if (t && t->isActiveAndEnabled() && ui::effectiveAlpha(*node) > 0 &&
            t->displayedText().find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

ScriptRunner::Result ScriptRunner::runFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return {false, 0, "cannot read script " + file.string()};
    std::stringstream s;
    s << in.rdbuf();
    return run(s.str());
}

ScriptRunner::Result ScriptRunner::run(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments are counted too, so the reported number matches the script as
        // seen in an editor.
        ++number;
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const auto space = line.find(' ');
        // With no space, `space` is npos and substr() takes the whole line. "tap-text Play again"
        // gives "tap-text" and "Play again".
        const std::string command = line.substr(0, space);
        const std::string args = space == std::string::npos ? "" : trim(line.substr(space + 1));
        bool quit = false;
        log().info("script:{}: {}", number, line);
        const std::string error = runStep(command, args, quit);
        if (!error.empty()) return {false, number, error};
        // The fourth field tells the caller that the script asked to quit, as opposed to reaching
        // its end.
        if (quit) return {true, number, "", true};
    }
    return {};
}

// Returns an empty string on success. Built-in commands are compared first, so a scene controller
// cannot redefine them.
std::string ScriptRunner::runStep(const std::string& command, const std::string& args, bool& quit) {
    World& world = host_.world();
    if (command == "advance") {
        double seconds = 0;
        if (!parseNumber(args, seconds) || seconds < 0) return "advance needs a number of seconds";
        host_.advance(seconds);
        return "";
    }
    if (command == "tap") return actions_.tap(args);
    if (command == "tap-text") return actions_.tapText(args);
    if (command == "press") return actions_.press(args);
    if (command == "tapWorld") {
        std::istringstream in(args);
        float x = 0, y = 0;
        if (!(in >> x >> y)) return "tapWorld needs X Y";
        return actions_.tapWorld({x, y});
    }
    if (command == "drag") {
        std::istringstream in(args);
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (!(in >> x1 >> y1 >> x2 >> y2)) return "drag needs FROM_X FROM_Y TO_X TO_Y";
        actions_.drag({x1, y1}, {x2, y2});
        return "";
    }
    if (command == "type") {
        // Splits at the first space: the text may contain spaces, the path may not.
        const auto space = args.find(' ');
        if (space == std::string::npos) return "type needs PATH TEXT";
        return actions_.type(args.substr(0, space), args.substr(space + 1));
    }
    if (command == "key") {
        Key key = Key::Other;
        if (!parseKey(args, key)) return "key needs a key name such as Escape, Space or 1";
        actions_.pressKey(key);
        return "";
    }
    if (command == "wait-scene") {
        // Splits at the last space so that scene names may contain spaces: "wait-scene Main Menu
        // 5" waits 5 seconds for "Main Menu".
        const auto space = args.rfind(' ');
        double timeout = 0;
        if (space == std::string::npos || !parseNumber(args.substr(space + 1), timeout)) {
            return "wait-scene needs NAME TIMEOUT";
        }
        const std::string name = args.substr(0, space);
        // Unscaled time keeps the timeout running while the game is paused with a time scale of 0.
        const double until = world.clock().unscaledTime() + timeout;
        while (world.currentSceneName() != name) {
            // The scene name is tested first, so a timeout of 0 still succeeds when the scene is
            // already current.
            if (world.clock().unscaledTime() >= until) {
                return "scene \"" + name + "\" not reached within " + args.substr(space + 1) +
                       " s (now \"" + world.currentSceneName() + "\")";
            }
            host_.advance(kFrame);
        }
        return "";
    }
    if (command == "expect-text") {
        if (args.empty()) return "expect-text needs a text";
        return actions_.showsText(args) ? "" : "no text on screen shows \"" + args + "\"";
    }
    if (command == "screenshot") {
        if (args.empty()) return "screenshot needs a file";
        return host_.screenshot(args) ? "" : "screenshot " + args + " could not be written";
    }
    if (command == "window") {
        if (args == "fullscreen") return host_.resizeWindow(0, 0, true);
        const auto x = args.find('x');
        double w = 0, h = 0;
        // "1280x720" splits at the 'x' into 1280 and 720; fractions pass the check and are cut off
        // by the casts below.
        if (x == std::string::npos || !parseNumber(args.substr(0, x), w) ||
            !parseNumber(args.substr(x + 1), h) || w < 100 || h < 100)
            return "window needs WxH (at least 100x100) or fullscreen";
        return host_.resizeWindow(static_cast<int>(w), static_cast<int>(h), false);
    }
    if (command == "dump") {
        if (args.empty()) return "dump needs a file";
        std::ofstream out(args);
        out << dumpWorld(world).dump(2) << '\n';
        // Testing the stream after writing also catches a file that could not be opened.
        return out ? "" : "cannot write " + args;
    }
    if (command == "quit") {
        quit = true;
        return "";
    }
    if (Controller* screen = world.sceneController()) {
        // An outcome that holds an empty string means the controller handled the step
        // successfully; no outcome at all falls through to the unknown-step error.
        if (auto outcome = screen->runScriptStep(command, args, actions_)) return *outcome;
    }
    return "unknown step \"" + command + "\"";
}

}  // namespace wordsky
