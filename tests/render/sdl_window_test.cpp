// The window side: the letterbox and key mapping, the window renderer drawing the same
// pixels as the headless one (SDL's off-screen video driver, no display needed), and the
// cache keeping uploads to what changed.

#include "engine/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/rich_text_markup.h"
#include "engine/sdl/letterbox.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "render/render_test_support.h"

namespace wordsky::testing {
namespace {

// Checks the window side against numbers worked out by hand and against the headless renderer. The
// letterbox and the key table are plain calculations and run without a window. The other tests
// share a fixture that opens a window on SDL's off-screen driver and skips them when that fails.
// Input reaches the world through SDL's event queue and pollEvents, while drawing is tested by
// making the window's renderer the one the world uses. The canvas measures 1080 x 1920 units, so
// the default 540 x 960 window shows it at half scale.
struct FitCase {
    float windowW, windowH;
    float scale, x, y;
};

TEST(Letterbox, FitsTheCanvasWholeAndCentred) {
    // The scale is the smaller of width / 1080 and height / 1920, and each offset is half of what
    // is left over. For 1000 x 960 that is min(0.926, 0.5) = 0.5, a canvas 540 wide and bars of
    // (1000 - 540) / 2 = 230. For 1920 x 1080 it is 0.5625, a canvas 607.5 wide and bars of
    // 656.25.
    const FitCase cases[] = {
        {540, 960, 0.5f, 0, 0},             // the default window, no bars
        {1080, 1920, 1.0f, 0, 0},           // a high-DPI drawable of the same window
        {1000, 960, 0.5f, 230, 0},          // too wide: bars left and right
        {540, 1200, 0.5f, 0, 120},          // too tall: bars above and below
        {1920, 1080, 0.5625f, 656.25f, 0},  // a landscape fullscreen
    };
    for (const auto& c : cases) {
        const Letterbox box = Letterbox::fit(c.windowW, c.windowH);
        EXPECT_FLOAT_EQ(box.scale, c.scale) << c.windowW << "x" << c.windowH;
        EXPECT_FLOAT_EQ(box.x, c.x) << c.windowW << "x" << c.windowH;
        EXPECT_FLOAT_EQ(box.y, c.y) << c.windowW << "x" << c.windowH;
    }
}

TEST(Letterbox, MapsWindowPointsToScreenUnitsWithYUp) {
    const Letterbox box = Letterbox::fit(1000, 960);  // canvas from x = 230 to 770
    // The mapping takes off the bar, divides by the scale and flips y: (770, 0) becomes x = (770 -
    // 230) / 0.5 = 1080 and y = (960 - 0) / 0.5 = 1920. Points over a bar are not clamped, so x =
    // 0 gives -230 / 0.5 = -460.
    const struct {
        float wx, wy, sx, sy;
    } cases[] = {
        {230, 960, 0, 0},      // bottom left corner of the canvas
        {770, 0, 1080, 1920},  // top right
        {500, 480, 540, 960},  // centre
        {0, 480, -460, 960},   // over the left bar: outside the canvas
    };
    for (const auto& c : cases) {
        const Vec2 p = box.toScreenUnits(c.wx, c.wy);
        EXPECT_NEAR(p.x, c.sx, 1e-3) << c.wx << "," << c.wy;
        EXPECT_NEAR(p.y, c.sy, 1e-3) << c.wx << "," << c.wy;
    }
}

TEST(SdlKeys, MapTheKeysTheGameUses) {
    // Several SDL keys may share one game key, as the two Enter keys do, and a key without a
    // mapping gives Other.
    const struct {
        SDL_Keycode sdl;
        Key key;
    } cases[] = {{SDLK_ESCAPE, Key::Escape}, {SDLK_BACKSPACE, Key::Backspace},
                 {SDLK_RETURN, Key::Enter},  {SDLK_KP_ENTER, Key::Enter},
                 {SDLK_1, Key::Digit1},      {SDLK_2, Key::Digit2},
                 {SDLK_KP_3, Key::Digit3},   {SDLK_F12, Key::F12},
                 {SDLK_AC_BACK, Key::Back},  {SDLK_SPACE, Key::Space},
                 {SDLK_a, Key::Other}};
    for (const auto& c : cases) EXPECT_EQ(keyFromSdl(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
}

// SDL's off-screen driver gives a real SDL renderer without a display.
class OffscreenWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be set before the window is constructed, since SDL reads the variable when its
        // video starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window_ = std::make_unique<SdlWindow>(WindowOptions{});
        if (!window_->ok())
            GTEST_SKIP() << "SDL has no off-screen video driver here: " << SDL_GetError();
    }
    void TearDown() override {
        window_.reset();
        unsetenv("SDL_VIDEODRIVER");
    }
    std::unique_ptr<SdlWindow> window_;
};

// Returns the share of pixels, from 0 to 1, in which a colour channel is more than 40 of 255
// apart, so small rounding differences at soft edges do not count. Surfaces of unequal size count
// as wholly different.
double shareOfDifferentPixels(cairo_surface_t* a, cairo_surface_t* b) {
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return 1.0;
    long differing = 0;
    for (int y = 0; y < h; ++y) {
        // Rows are found through the stride, which is in bytes and may exceed the width times
        // four, so the offset is added before the cast to pixels.
        const auto* ra = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b));
        for (int x = 0; x < w; ++x) {
            // Shifts 0, 8 and 16 pick blue, green and red of a cairo 32-bit pixel. The top byte,
            // alpha, is not compared.
            for (int shift = 0; shift <= 16; shift += 8) {
                if (std::abs(static_cast<int>((ra[x] >> shift) & 0xFF) -
                             static_cast<int>((rb[x] >> shift) & 0xFF)) > 40) {
                    ++differing;
                    // Leaves the channel loop, so a pixel that differs in several channels is
                    // counted once.
                    break;
                }
            }
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(w) * h);
}

TEST_F(OffscreenWindow, DrawsTheSamePixelsAsTheHeadlessRenderer) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderLanguages");
    rw.frame();  // headless
    // The world keeps using this renderer, which belongs to the fixture. rw is local to the test
    // and so is destroyed before TearDown closes the window.
    rw.world().setRenderer(&window_->renderer());
    rw.frame();  // window
    const auto file = rw.dir() / "window.png";
    ASSERT_TRUE(window_->renderer().screenshot(rw.world(), file));
    cairo_surface_t* shot = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(shot), 540);
    EXPECT_EQ(cairo_image_surface_get_height(shot), 960);
    // The frame compared against is the one drawn before the renderers were swapped. Of 540 x 960
    // = 518400 pixels, at most 2073 may differ.
    EXPECT_LT(shareOfDifferentPixels(shot, rw.renderer().frame()), 0.004);
    cairo_surface_destroy(shot);
}

TEST_F(OffscreenWindow, UploadsOnlyTheTextureThatChanged) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderLanguages");
    rw.world().setRenderer(&window_->renderer());
    auto& sdl = static_cast<SdlRenderer&>(window_->renderer());
    rw.frame();
    const auto uploads = sdl.uploadCount();
    // Proves that the counter moves at all; a counter stuck at zero would pass the unchanged-frame
    // check below.
    EXPECT_GT(uploads, 10u);
    rw.frame();
    EXPECT_EQ(sdl.uploadCount(), uploads);
    rw.node("Canvas/English").getComponent<Text>()->setText("Hello again");
    rw.frame();
    // One changed text costs exactly one upload; the other textures come from the cache.
    EXPECT_EQ(sdl.uploadCount(), uploads + 1);
}

TEST_F(OffscreenWindow, AScreenThatMustNotSleepKeepsTheScreenSaverOff) {
    RenderWorld rw;
    // The last step returns to the first value, which shows that the screen saver is switched back
    // on and not just off.
    const struct {
        int sleepTimeout;
        bool screenSaver;
    } steps[] = {{-2, true}, {-1, false}, {-2, true}};
    for (const auto& step : steps) {
        rw.world().device().setSleepTimeout(step.sleepTimeout);
        // The timeout set on the device reaches SDL during pollEvents, so each step polls before
        // it asks SDL.
        ASSERT_TRUE(window_->pollEvents(rw.world()));
        EXPECT_EQ(SDL_IsScreenSaverEnabled() == SDL_TRUE, step.screenSaver) << step.sleepTimeout;
    }
}

TEST_F(OffscreenWindow, ReportsCloseAndTakesMouseClicksInScreenUnits) {
    RenderWorld rw;
    rw.world().setRenderer(&window_->renderer());
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    // An ordinary mouse, as opposed to SDL_TOUCH_MOUSEID, which marks clicks that SDL makes up
    // from touches.
    down.button.which = 0;
    down.button.x = 135;  // a quarter across and a quarter down the 540 x 960 window
    down.button.y = 240;
    SDL_PushEvent(&down);
    ASSERT_TRUE(window_->pollEvents(rw.world()));
    rw.world().input().beginFrame();
    EXPECT_TRUE(rw.world().input().pointerPressedThisFrame());
    // At half scale, x is 135 / 0.5 = 270, and y counts from the bottom: (960 - 240) / 0.5 = 1440.
    EXPECT_NEAR(rw.world().input().pointerPosition().x, 270, 1e-3);
    EXPECT_NEAR(rw.world().input().pointerPosition().y, 1440, 1e-3);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // False is how pollEvents tells the main loop to end.
    EXPECT_FALSE(window_->pollEvents(rw.world()));
}

}  // namespace
}  // namespace wordsky::testing
