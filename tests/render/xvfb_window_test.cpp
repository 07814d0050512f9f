// The real window on a virtual X display: it opens, takes a click that xdotool sends like a
// player's mouse, writes a screenshot, and closes cleanly when the window manager asks it
// to. Skipped when Xvfb or xdotool is missing (tools/setup installs both).

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "engine/sdl/sdl_window.h"
#include "engine/ui/controls.h"
#include "harness/virtual_display.h"
#include "render/render_test_support.h"

// Xlib's macros (None, Bool, Status) come last so that they reach no other header.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace wordsky::testing {
namespace {

using harness::onPath;
using harness::VirtualDisplay;

// What a window manager sends when the player clicks the close button. Xlib is taken
// from the process (SDL loaded it) so that the tests need no link flags of their own.
bool askToClose(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) xlib = ::dlopen("libX11.so.6", RTLD_NOW);
    if (!xlib) return false;
    auto internAtom =
        reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(xlib, "XInternAtom"));
    auto sendEvent = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(
        ::dlsym(xlib, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(::dlsym(xlib, "XFlush"));
    if (!internAtom || !sendEvent || !flush) return false;
    Display* display = info.info.x11.display;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = info.info.x11.window;
    e.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = sendEvent(display, info.info.x11.window, False, NoEventMask, &e) != 0;
    flush(display);
    return sent;
}

// Runs frames until `done` or five seconds; false when the window closed first.
template <typename Fn>
bool runUntil(SdlWindow& window, World& world, Fn done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) {
        if (!window.pollEvents(world)) return false;
        world.frame(1.0 / 60.0);
        window.pace(60);
    }
    return true;
}

TEST(XvfbWindow, OpensTakesAnXdotoolClickAndClosesCleanly) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    setenv("SDL_VIDEODRIVER", "x11", 1);

    RenderWorld rw;
    rw.loadXml(
        "<scene><node name=\"Canvas\"><Canvas/><node name=\"Play\" anchor=\"0.5,0.5\" "
        "size=\"600,300\">"
        "<Image color=\"#2E86DE\" cornerRadius=\"30\"/><Button/></node></node></scene>");
    int clicks = 0;
    rw.node("Canvas/Play").getComponent<Button>()->onClick().addListener([&] { ++clicks; });

    const std::string title = "wordsky-xvfb-" + std::to_string(::getpid());
    // A loaded machine sometimes loses a fresh X server before its first client; try a few.
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<SdlWindow> window;
    for (int attempt = 0; attempt < 3 && !(window && window->ok()); ++attempt) {
        window.reset();
        display = std::make_unique<VirtualDisplay>();
        if (display->name().empty()) continue;
        setenv("DISPLAY", display->name().c_str(), 1);
        window = std::make_unique<SdlWindow>(WindowOptions{540, 960, false, title});
    }
    ASSERT_TRUE(display && !display->name().empty()) << "Xvfb did not start";
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->ok()) << SDL_GetError();
    rw.world().setRenderer(&window->renderer());
    int frames = 0;
    ASSERT_TRUE(runUntil(*window, rw.world(), [&] { return ++frames > 10; }));  // mapped and drawn

    // The middle of the window is the middle of the button.
    const pid_t xdotool =
        harness::spawnProgram({"xdotool", "search", "--sync", "--name", title, "mousemove",
                               "--window", "%1", "270", "480", "click", "1"});
    EXPECT_TRUE(runUntil(*window, rw.world(), [&] { return clicks > 0; }));
    int status = 0;
    ::waitpid(xdotool, &status, 0);
    EXPECT_EQ(clicks, 1);

    const auto shot = rw.dir() / "window.png";
    EXPECT_TRUE(window->renderer().screenshot(rw.world(), shot));
    EXPECT_TRUE(std::filesystem::exists(shot));

    ASSERT_TRUE(askToClose(window->handle()));
    EXPECT_FALSE(runUntil(*window, rw.world(), [] { return false; }))
        << "the window did not report its close";
    rw.world().setRenderer(&rw.renderer());
    window.reset();
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace wordsky::testing
