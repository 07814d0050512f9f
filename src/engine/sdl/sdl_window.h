#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/input.h"
#include "engine/render/headless_renderer.h"
#include "engine/sdl/letterbox.h"
#include "engine/sdl/sdl_renderer.h"

namespace wordsky {

class World;

/// How the game window opens; the client's command line fills it in.
struct WindowOptions {
    int width = 540;  ///< window size in points, portrait by default
    int height = 960;
    bool fullscreen = false;  ///< desktop-sized fullscreen
    std::string title = "wordsky";
    std::filesystem::path icon;  ///< the window's icon (any picture SDL_image reads), if any
};

/// The player's window: a resizable, high-DPI aware SDL window with the canvas scaled and
/// letterboxed in it, its renderer, and the translation of SDL's events into the world's
/// input (mouse and touch as the pointer in screen units, keys, text typed into the
/// focused input field) and application notifications (focus, minimise).
class SdlWindow {
  public:
    explicit SdlWindow(const WindowOptions& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// False when SDL could not open the window (the reason is logged); the renderer then
    /// draws off screen so that the game still runs.
    bool ok() const { return window_ != nullptr && sdlRenderer_ != nullptr; }
    /// Takes SDL's pending events into `world`'s input; false once the window was closed.
    /// F12 also writes a screenshot into `screenshotFolder()`.
    bool pollEvents(World& world);
    /// The renderer of this window (an off-screen one when `ok()` is false).
    Renderer& renderer();
    /// Sleeps until one frame of `fps` frames per second has passed since the last call;
    /// does nothing for fps <= 0. A late frame does not make the next one shorter.
    void pace(int fps);

    /// Where F12 screenshots go (the current folder unless set).
    const std::filesystem::path& screenshotFolder() const { return screenshotFolder_; }
    void setScreenshotFolder(std::filesystem::path folder) {
        screenshotFolder_ = std::move(folder);
    }
    /// Leaves full screen and gives the window `width` x `height` points, or (`fullscreen`)
    /// covers the desktop; false when SDL refuses (the reason is logged).
    bool resize(int width, int height, bool fullscreen);
    /// The canvas in window points (mouse coordinates), as of now.
    Letterbox pointerLetterbox() const;
    SDL_Window* handle() const { return window_; }

  private:
    void handleWindowEvent(World& world, const SDL_WindowEvent& e);
    void handleKey(World& world, const SDL_KeyboardEvent& e);
    void handleFinger(World& world, const SDL_TouchFingerEvent& e);
    void takeScreenshot(World& world);
    void updateTextInput(World& world);
    void updateScreenSaver(World& world);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<HeadlessRenderer> offscreen_;
    bool videoStarted_ = false;
    bool closed_ = false;
    bool textInput_ = false;
    std::optional<bool> screenKeptAwake_;  ///< unset until the first frame applies it
    bool minimized_ = false;
    bool fingerDown_ = false;
    SDL_FingerID primaryFinger_ = 0;
    std::uint64_t nextFrame_ = 0;  ///< performance-counter ticks
    std::filesystem::path screenshotFolder_ = ".";
};

/// The game key for an SDL key, or Key::Other.
Key keyFromSdl(SDL_Keycode key);

}  // namespace wordsky
