// Screens in English, Turkish, Russian and Arabic drawn headless and compared with the
// committed reference images. Set WORDSKY_UPDATE_REFERENCES=1 to rewrite the references
// (then look at them before committing).

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "render/render_test_support.h"

namespace wordsky::testing {
namespace {

struct Difference {
    bool sameSize = false;
    double differingShare = 1.0;  ///< share of pixels off by more than the channel tolerance
};

// Anti-aliasing and font rasterizer versions move edges by a little; a wrong glyph, a
// missing line or a mirrored word changes far more pixels than this allows.
constexpr int kChannelTolerance = 40;
constexpr double kMaxDifferingShare = 0.004;

Difference compare(cairo_surface_t* actual, cairo_surface_t* expected) {
    Difference d;
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    if (w != cairo_image_surface_get_width(expected) ||
        h != cairo_image_surface_get_height(expected))
        return d;
    d.sameSize = true;
    cairo_surface_flush(actual);
    cairo_surface_flush(expected);
    const auto* a = cairo_image_surface_get_data(actual);
    const auto* e = cairo_image_surface_get_data(expected);
    const int sa = cairo_image_surface_get_stride(actual),
              se = cairo_image_surface_get_stride(expected);
    long differing = 0;
    for (int y = 0; y < h; ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(a + y * sa);
        const auto* re = reinterpret_cast<const std::uint32_t*>(e + y * se);
        for (int x = 0; x < w; ++x) {
            for (int shift = 0; shift <= 16; shift += 8) {
                const int ca = static_cast<int>((ra[x] >> shift) & 0xFF),
                          ce = static_cast<int>((re[x] >> shift) & 0xFF);
                if (std::abs(ca - ce) > kChannelTolerance) {
                    ++differing;
                    break;
                }
            }
        }
    }
    d.differingShare = static_cast<double>(differing) / (static_cast<double>(w) * h);
    return d;
}

std::filesystem::path referenceFile(const std::string& name) {
    return renderDataDir() / "reference" / (name + ".png");
}

// Draws the world's current frame and checks it against reference `name`.
void expectMatchesReference(RenderWorld& rw, const std::string& name) {
    const auto reference = referenceFile(name);
    const char* update = std::getenv("WORDSKY_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_TRUE(rw.renderer().screenshot(rw.world(), reference));
        GTEST_SKIP() << "reference written: " << reference;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(reference.c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS)
        << "missing reference " << reference;
    const Difference d = compare(rw.renderer().frame(), expected);
    cairo_surface_destroy(expected);
    if (!d.sameSize || d.differingShare > kMaxDifferingShare) {
        const auto actual =
            std::filesystem::path(WORDSKY_BINARY_DIR) / "render-actual" / (name + ".png");
        std::filesystem::create_directories(actual.parent_path());
        rw.renderer().screenshot(rw.world(), actual);
        ADD_FAILURE() << name << " differs from its reference (size match " << d.sameSize << ", "
                      << d.differingShare * 100 << "% of pixels); the frame is in " << actual;
    }
}

TEST(ReferenceImage, FourLanguagesAndAPopupLookAsCommitted) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderLanguages");
    rw.frame();
    expectMatchesReference(rw, "languages_popup");
}

TEST(ReferenceImage, PressedButtonAndOpenControlsLookAsCommitted) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderControls");
    rw.frame();
    rw.node("Canvas/Pressed").getComponent<Button>()->onPointerDown({});
    rw.node("Canvas/Choice").getComponent<Dropdown>()->setExpanded(true);
    rw.world().uiEvents().focus(rw.node("Canvas/Name").getComponent<InputField>());
    rw.frame();
    expectMatchesReference(rw, "controls");
}

// The comparison must notice a changed word, or it would pass for any picture.
TEST(ReferenceImage, AChangedWordDoesNotMatch) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderLanguages");
    rw.node("Canvas/Russian").getComponent<Text>()->setText("Привет! Нажми на грушу");
    rw.frame();
    cairo_surface_t* expected =
        cairo_image_surface_create_from_png(referenceFile("languages_popup").c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS);
    const Difference d = compare(rw.renderer().frame(), expected);
    cairo_surface_destroy(expected);
    EXPECT_TRUE(d.sameSize);
    EXPECT_GT(d.differingShare, kMaxDifferingShare);
}

}  // namespace
}  // namespace wordsky::testing
