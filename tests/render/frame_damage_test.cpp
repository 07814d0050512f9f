// A frame repaints only where layers changed: the pixels must be the ones a whole repaint
// gives, and a still frame or a small change must paint little.

#include "engine/render/frame_damage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/ui/graphic.h"
#include "render/render_test_support.h"

namespace wordsky::testing {
namespace {

/// Pixels of `a` that differ from `b` (same size) by more than `tolerance` in a channel.
int differentPixels(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
    // Cairo may hold back drawing; flushing completes it before the bytes are read directly.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    // Rows may be padded, so each surface is walked with its own stride rather than width x 4.
    const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    const unsigned char* da = cairo_image_surface_get_data(a);
    const unsigned char* db = cairo_image_surface_get_data(b);
    int different = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::abs(da[y * sa + x * 4 + c] - db[y * sb + x * 4 + c]) > tolerance) {
                    // Leaving the channel loop counts a pixel once, however many of its channels
                    // differ.
                    ++different;
                    break;
                }
    return different;
}

TEST(FrameDamage, RepaintingWhatChangedGivesTheSamePixelsAsAWholeRepaint) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderLanguages");
    rw.frame();
    Node& russian = rw.node("Canvas/Russian");
    // The steps build on each other in one world, so their order matters: a line is hidden before
    // it is brought back. The lambdas only run in the loop below. At 0.5 pixels per unit the shift
    // of 40.3 units is 20.15 pixels, which puts the line between pixels.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"nothing", [] {}},
        {"a title turned", [&] { rw.node("Canvas/Title").rotationZ = 15.0f; }},
        {"a line moved by a fraction of a pixel",
         [&] { rw.node("Canvas/English").rect.anchoredPosition.x += 40.3f; }},
        {"a popup scaled and faded under a text",
         [&] {
             Node& popup = rw.node("Canvas/FrontCanvas/SmallPopup");
             popup.scale = {0.6f, 0.6f, 1.0f};
             popup.alpha = 0.3f;
         }},
        {"a text rewritten",
         [&] { rw.node("Canvas/Turkish").getComponent<Text>()->setText("Günaydın!"); }},
        {"a line hidden", [&] { russian.setActive(false); }},
        {"the line back and the popup whole again",
         [&] {
             russian.setActive(true);
             Node& popup = rw.node("Canvas/FrontCanvas/SmallPopup");
             popup.scale = {1.0f, 1.0f, 1.0f};
             popup.alpha = 1.0f;
         }},
        {"the backdrop recoloured",
         [&] {
             rw.node("Canvas/Background").getComponent<Image>()->setColor({0.9f, 0.4f, 0.1f, 1});
         }},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        rw.frame();
        // A new renderer has no earlier frame to build on and paints everything, while the world's
        // own renderer carries its frame from step to step. Reusing this one would compare two
        // partial repaints.
        HeadlessRenderer whole;
        whole.render(rw.world());
        // A filtered layer composited from another first pixel steps Pixman's fixed-point
        // sample positions differently, which may move a channel by one.
        EXPECT_EQ(differentPixels(rw.renderer().frame(), whole.frame(), 1), 0);
    }
}

/// A cached texture of `w` x `h` pixels, as the composer hands them to a renderer.
CachedTexture texture(int w, int h, std::uint64_t version) {
    CachedTexture t;
    t.look.width = w;
    t.look.height = h;
    t.painted.surface = makeImageSurface(w, h);
    t.version = version;
    return t;
}

TEST(FrameDamage, ABoxIsPaintedOnlyWhereALayerCameWentMovedOrChanged) {
    // Layers point to these textures, so they must outlive the layers. logoRedrawn has the size of
    // logo but another version, as after a redraw.
    CachedTexture sky = texture(540, 960, 1), logo = texture(100, 50, 2),
                  logoRedrawn = texture(100, 50, 3), badge = texture(20, 20, 4);
    const Layer back{&sky, 0, 0, 540, 960};
    // Layers give position and size, boxes give their left, top, right and bottom edges: this logo
    // covers {200, 300, 300, 350}.
    const Layer logoAt{&logo, 200, 300, 100, 50};
    const Layer badgeAt{&badge, 10, 10, 20, 20};
    const Color blue{0.3f, 0.6f, 0.9f, 1};
    const std::vector<PixelBox> whole{{0, 0, 540, 960}};

    struct Case {
        const char* what;
        std::vector<Layer> next;
        Color background;
        std::vector<PixelBox> painted;
    };
    Layer logoMoved = logoAt;
    // The logo now spans x from 220.5 to 320.5. Rounded outwards that is 220 to 321, and one more
    // pixel on each side for the filter gives 219 to 322; y grows from 300 to 350 into 299 to 351.
    logoMoved.x = 220.5f;
    Layer logoFaded = logoAt;
    logoFaded.alpha = 0.5f;
    Layer logoTurned = logoAt;
    // Turning about the centre (250, 325) makes the 100 x 50 logo 50 wide and 100 high: 225 to 275
    // by 275 to 375, then one pixel more on each side.
    logoTurned.angle = 90.0f;
    Layer logoAgain = logoAt;
    logoAgain.texture = &logoRedrawn;
    Layer skyFaded = back;
    skyFaded.alpha = 0.4f;
    // The vectors are compared in order, so a new place must be listed before the old one. In "one
    // came" the badge goes in below the logo and shifts its index, yet the unchanged logo must not
    // be repainted.
    const std::vector<Case> cases = {
        {"the same layers", {back, logoAt}, blue, {}},
        {"moved: its old and its new place, the filter's bleed included",
         {back, logoMoved},
         blue,
         {{219, 299, 322, 351}, {200, 300, 300, 350}}},
        {"faded", {back, logoFaded}, blue, {{200, 300, 300, 350}}},
        {"turned a quarter",
         {back, logoTurned},
         blue,
         {{224, 274, 276, 376}, {200, 300, 300, 350}}},
        {"redrawn", {back, logoAgain}, blue, {{200, 300, 300, 350}}},
        {"one came", {back, badgeAt, logoAt}, blue, {{10, 10, 30, 30}}},
        {"one went", {back}, blue, {{200, 300, 300, 350}}},
        {"most of the target changed", {skyFaded, logoAt}, blue, whole},
        {"another background", {back, logoAt}, Color{1, 1, 1, 1}, whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own tracker, whose first update paints the whole target and
        // sets the layers the second is compared with.
        FrameDamage damage;
        ASSERT_EQ(damage.update({back, logoAt}, blue, 540, 960), whole);  // the first frame
        std::vector<PixelBox> painted = damage.update(c.next, c.background, 540, 960);
        EXPECT_EQ(painted, c.painted);
    }
    FrameDamage damage;
    damage.update({back, logoAt}, blue, 540, 960);
    // Without this call the same layers would give an empty list, as in the first case; after it
    // the next update must paint everything again.
    damage.forget();
    EXPECT_EQ(damage.update({back, logoAt}, blue, 540, 960), whole);
}

}  // namespace
}  // namespace wordsky::testing
