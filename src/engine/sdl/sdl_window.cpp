/*
 * Opens SDL video, a window and a renderer in stages; a failed stage is logged and leaves the
 * later ones unset, and the destructor undoes just what was started. Polling drains SDL's queue
 * into the world's input, handing window, key and finger events to their own handlers, and then
 * brings text input and the screen saver in line with what the world asks for. Pointer positions
 * go through a letterbox measured in window points, whereas the renderer's is in drawable pixels.
 * Frame pacing is separate and works from a deadline kept between calls.
 */
#include "engine/sdl/sdl_window.h"

#include <SDL_image.h>

#include <chrono>
#include <ctime>

#include "engine/log.h"
#include "engine/ui/ui_events.h"
#include "engine/world.h"

namespace wordsky {

// Keypad Enter and digits share the value of their main-keyboard twins. A key without a case here
// becomes Key::Other, which handleKey drops, so a new key needs an entry before the game can see
// it.
Key keyFromSdl(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_1:
        case SDLK_KP_1:
            return Key::Digit1;
        case SDLK_2:
        case SDLK_KP_2:
            return Key::Digit2;
        case SDLK_3:
        case SDLK_KP_3:
            return Key::Digit3;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_F12:
            return Key::F12;
        case SDLK_j:
            return Key::J;
        case SDLK_e:
            return Key::E;
        default:
            return Key::Other;
    }
}

SdlWindow::SdlWindow(const WindowOptions& options) {
    // Touch screens send touches; without this SDL would send each one twice, as a mouse too.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Asks for linear filtering. SDL reads this hint when a texture is created, so it has to be
    // set before the first upload.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log().error("the window cannot open: {}", SDL_GetError());
        return;
    }
    // Recorded at once, so that the destructor balances the initialisation even when the window or
    // the renderer fails below.
    videoStarted_ = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int w = std::max(1, options.width), h = std::max(1, options.height);
    SDL_Rect desktop;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Without a window manager (a kiosk, a virtual display) nobody grows the window to
        // the screen while SDL draws as if it had: open it at the screen's size.
        if (SDL_GetDisplayBounds(0, &desktop) == 0) {
            x = desktop.x;
            y = desktop.y;
            w = desktop.w;
            h = desktop.h;
        }
    }
    window_ = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
    if (!window_) {
        log().error("the window cannot open: {}", SDL_GetError());
        return;
    }
    // The icon is optional: an unreadable one is a warning, and the window opens without it. SDL
    // keeps its own copy, so the surface can be freed right away.
    if (!options.icon.empty()) {
        if (SDL_Surface* icon = IMG_Load(options.icon.c_str())) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        } else {
            log().warn("the window icon cannot be read: {}", IMG_GetError());
        }
    }
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    // Software rendering is the fallback when no accelerated renderer can be made; with neither,
    // the window exists but ok() is false.
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
        log().error("the window has no renderer: {}", SDL_GetError());
        return;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) log().info("window renderer: {}", info.name);
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
    // SDL may start with text input switched on. Stopping it makes SDL agree with textInput_,
    // which starts as false, so updateTextInput need act only on changes.
    SDL_StopTextInput();
}

SdlWindow::~SdlWindow() {
    // The order matters: the cached textures need the SDL renderer, which needs the window, which
    // needs the video subsystem.
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Renderer& SdlWindow::renderer() {
    if (renderer_) return *renderer_;
    // Made on first request and kept, so repeated calls return the same off-screen renderer.
    if (!offscreen_) offscreen_ = std::make_unique<HeadlessRenderer>();
    return *offscreen_;
}

bool SdlWindow::resize(int width, int height, bool fullscreen) {
    if (!window_) return false;
    SDL_Rect desktop;
    // Uses the display the window is on now, whereas the constructor opens on display 0. If the
    // bounds cannot be read, the full-screen request below is still made.
    if (fullscreen && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &desktop) == 0) {
        // As when it opens full screen: the window covers the screen even where no window
        // manager would make it.
        SDL_SetWindowPosition(window_, desktop.x, desktop.y);
        SDL_SetWindowSize(window_, desktop.w, desktop.h);
    }
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log().error("the window cannot change to {}: {}", fullscreen ? "full screen" : "a window",
                    SDL_GetError());
        return false;
    }
    // Size and position are set after full screen has been left, so that they apply to an ordinary
    // window.
    if (!fullscreen) {
        SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    return true;
}

Letterbox SdlWindow::pointerLetterbox() const {
    // The 1 x 1 default and the lower limits below give the fit a positive size even without a
    // window.
    int w = 1, h = 1;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return Letterbox::fit(static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h)));
}

bool SdlWindow::pollEvents(World& world) {
    // Without video there is nothing to poll, and closed_ stays false, so the caller keeps running
    // with the off-screen renderer.
    if (!videoStarted_) return !closed_;
    const Letterbox box = pointerLetterbox();
    Input& input = world.input();
    bool moved = false;
    Vec2 lastMove;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                closed_ = true;
                break;
            case SDL_WINDOWEVENT:
                handleWindowEvent(world, e.window);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                const Vec2 p = box.toScreenUnits(static_cast<float>(e.button.x),
                                                 static_cast<float>(e.button.y));
                // A held-back drag is queued before the button event, so a release comes after the
                // last position the pointer moved through. Clearing moved stops the same position
                // being queued again after the loop.
                if (moved) input.queuePointerMove(lastMove);
                moved = false;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    input.queuePointerDown(p);
                else
                    input.queuePointerUp(p);
                break;
            }
            case SDL_MOUSEMOTION:
                // Only drags matter, and the input takes one movement a frame: keep the last.
                if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK))
                    break;
                moved = true;
                lastMove = box.toScreenUnits(static_cast<float>(e.motion.x),
                                             static_cast<float>(e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                handleFinger(world, e.tfinger);
                break;
            case SDL_KEYDOWN:
                handleKey(world, e.key);
                break;
            case SDL_TEXTINPUT:
                input.queueText(e.text.text);
                break;
            default:
                break;
        }
    }
    // Delivers the final drag position when no button event followed it.
    if (moved) input.queuePointerMove(lastMove);
    updateTextInput(world);
    updateScreenSaver(world);
    return !closed_;
}

void SdlWindow::handleWindowEvent(World& world, const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            world.setApplicationFocused(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            world.setApplicationFocused(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // The flag makes pause and resume come in pairs: repeated minimise events pause once,
            // and a restore that only ends a maximised state does not resume anything.
            if (!minimized_) world.setApplicationPaused(true);
            minimized_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (minimized_) world.setApplicationPaused(false);
            minimized_ = false;
            break;
        default:
            break;
    }
}

void SdlWindow::handleKey(World& world, const SDL_KeyboardEvent& e) {
    const Key key = keyFromSdl(e.keysym.sym);
    if (key == Key::Other) return;
    // Held Backspace repeats, like any text box; other keys act once per press.
    if (e.repeat && key != Key::Backspace) return;
    // F12 is handled here and still queued, so the world sees the key as well.
    if (key == Key::F12) takeScreenshot(world);
    world.input().queueKey(key);
}

void SdlWindow::handleFinger(World& world, const SDL_TouchFingerEvent& e) {
    // The first finger down is the pointer until it lifts; other fingers are ignored.
    if (e.type == SDL_FINGERDOWN) {
        // A second finger cannot take over while the first is held. If the first lifts while
        // another stays down, that other one remains ignored; the next new touch becomes the
        // pointer.
        if (fingerDown_) return;
        fingerDown_ = true;
        primaryFinger_ = e.fingerId;
    } else if (!fingerDown_ || e.fingerId != primaryFinger_) {
        return;
    }
    // SDL reports touches as fractions of the window, so they are scaled to points first: 0.25
    // across a window 400 points wide is 100.
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    const Vec2 p =
        pointerLetterbox().toScreenUnits(e.x * static_cast<float>(w), e.y * static_cast<float>(h));
    if (e.type == SDL_FINGERDOWN) {
        world.input().queuePointerDown(p);
    } else if (e.type == SDL_FINGERMOTION) {
        world.input().queuePointerMove(p);
    } else {
        fingerDown_ = false;
        world.input().queuePointerUp(p);
    }
}

void SdlWindow::takeScreenshot(World& world) {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char stamp[32];
    // The name carries local time down to the second.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const auto file = screenshotFolder_ / (std::string("wordsky-") + stamp + ".png");
    if (renderer().screenshot(world, file)) log().info("screenshot written to {}", file.string());
}

void SdlWindow::updateTextInput(World& world) {
    const bool wanted = world.uiEvents().focusedInput() != nullptr;
    // SDL is called only when the need changes, not every frame; starting text input can bring up
    // an on-screen keyboard.
    if (wanted == textInput_) return;
    textInput_ = wanted;
    if (wanted)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void SdlWindow::updateScreenSaver(World& world) {
    // A screen that asks never to sleep (a round needs no touch for seconds) keeps the
    // desktop's screen saver off; any other setting follows the system.
    const bool awake = world.device().sleepTimeout() == -1;
    // An unset optional equals neither true nor false, so the first call goes through and applies
    // the setting whichever it is.
    if (awake == screenKeptAwake_) return;
    screenKeptAwake_ = awake;
    if (awake)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

// Keeps a running deadline instead of sleeping a fixed time, so work done between calls comes out
// of the wait. With 1000 ticks a second and 50 fps the period is 20. If the deadline was 100, a
// call at 105 moves it to 120 and waits 15 ms; a call at 130 is more than a period behind, so the
// schedule restarts there with a deadline of 150.
void SdlWindow::pace(int fps) {
    if (fps <= 0) return;
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t period = frequency / static_cast<std::uint64_t>(fps);
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (nextFrame_ == 0 || now > nextFrame_ + period)
        nextFrame_ = now;  // first frame, or far behind
    nextFrame_ += period;
    // Also keeps the unsigned subtraction below from wrapping round.
    if (nextFrame_ <= now) return;
    // The wait is rounded down to whole milliseconds; the lost fraction does not build up, because
    // the next deadline is counted from this one, not from the time of waking.
    const std::uint64_t waitMs = (nextFrame_ - now) * 1000 / frequency;
    if (waitMs > 0) SDL_Delay(static_cast<Uint32>(waitMs));
}

}  // namespace wordsky
