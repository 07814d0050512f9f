#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/math.h"

namespace wordsky {

class World;
class Node;

/// What a script drives: the harness in tests, the client in `--script` runs.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    virtual World& world() = 0;
    /// Runs frames covering `seconds` of game time (real time in a window).
    virtual void advance(double seconds) = 0;
    /// Runs exactly one frame.
    virtual void step() = 0;
    virtual bool screenshot(const std::filesystem::path& file) = 0;
    /// Gives the window `width` x `height` points, or the whole screen when `fullscreen`;
    /// "" on success, else why not (a headless run has no window).
    virtual std::string resizeWindow(int /*width*/, int /*height*/, bool /*fullscreen*/) {
        return "the window step needs a window (this run is headless)";
    }
};

/// Player actions on a world, shared by the script runner and the test harness. Each
/// returns "" on success or a message saying what went wrong.
class PlayerActions {
  public:
    explicit PlayerActions(ScriptHost& host) : host_(host) {}

    /// Taps the centre of the node at `path`, failing when it is missing, inactive or
    /// covered by another element.
    std::string tap(const std::string& path);
    /// Taps the topmost active button whose label shows `text`.
    std::string tapText(const std::string& text);
    /// Taps the topmost active button bound to `operation` ("name" or "name:argument").
    std::string press(const std::string& operation);
    /// Taps the screen over world point (x, y), through the main camera.
    std::string tapWorld(Vec2 world);
    /// Taps a screen point (screen units).
    void tapScreen(Vec2 screen);
    /// Drags from `from` to `to` (screen units) in `steps` moves, one frame each.
    void drag(Vec2 from, Vec2 to, int steps = 8);
    /// Focuses the input field at `path` and types `text` into it.
    std::string type(const std::string& path, const std::string& text);
    /// True when an active text on screen shows `text` (markup removed).
    bool showsText(const std::string& text);
    /// Presses `key` for one frame.
    void pressKey(Key key);
    /// The screen point a player would touch to hit `node`.
    Vec2 screenPointOf(const Node& node);
    ScriptHost& host() { return host_; }

  private:
    std::string tapNode(Node& node, const std::string& what);
    ScriptHost& host_;
};

/// Runs an automation script: one step per line (blank lines and lines starting with '#'
/// are skipped). Steps: advance S, tap PATH, tap-text TEXT, press OPERATION[:ARG],
/// tapWorld X Y, drag X1 Y1 X2 Y2 (screen units), type PATH TEXT, key NAME (Escape, Back,
/// Enter, Backspace, Left, Right, Up, Down, Space, 1, 2, 3, J, E), wait-scene NAME TIMEOUT,
/// expect-text TEXT, screenshot FILE, dump FILE, window WxH | fullscreen, quit. A step it does not
/// know goes to the controller of the screen on show (`Controller::runScriptStep`), so that a
/// screen can offer steps of its own. The first failing step stops the run.
class ScriptRunner {
  public:
    struct Result {
        bool ok = true;
        int line = 0;         ///< line of the failing step
        std::string message;  ///< why it failed
        bool quit = false;    ///< the script asked to quit
    };

    explicit ScriptRunner(ScriptHost& host) : host_(host), actions_(host) {}
    Result run(const std::string& script);
    Result runFile(const std::filesystem::path& file);

  private:
    std::string runStep(const std::string& command, const std::string& args, bool& quit);
    ScriptHost& host_;
    PlayerActions actions_;
};

}  // namespace wordsky
