// Screens in English, Turkish, Russian and Arabic drawn headless and compared with the
// committed reference images. Set WORDSKY_UPDATE_REFERENCES=1 to rewrite the references
// (then look at them before committing).

#include "harness/reference_image.h"

#include <cairo.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "render/render_test_support.h"

namespace wordsky::testing {
namespace {

std::filesystem::path referenceFile(const std::string& name) {
    return renderDataDir() / "reference" / (name + ".png");
}

// Draws the world's current frame and checks it against reference `name`.
void expectMatchesReference(RenderWorld& rw, const std::string& name) {
    harness::expectFrameMatches(rw.renderer(), rw.world(), referenceFile(name));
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
    // The press gets no release, the list stays open and the field keeps the focus, so one picture
    // shows all three states.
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
    // Changed before the first frame, so the picture differs from the committed one in this line
    // of text alone.
    rw.node("Canvas/Russian").getComponent<Text>()->setText("Привет! Нажми на грушу");
    rw.frame();
    cairo_surface_t* expected =
        cairo_image_surface_create_from_png(referenceFile("languages_popup").c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS);
    const harness::ImageDifference d = harness::compareFrames(rw.renderer().frame(), expected);
    cairo_surface_destroy(expected);
    // With equal sizes, the difference measured below must come from the pixels.
    EXPECT_TRUE(d.sameSize);
    // The share has to exceed the very limit used for accepting a picture; a limit raised too far
    // would make this test fail.
    EXPECT_GT(d.differingShare, harness::kMaxDifferingShare);
}

// A 540 x 960 window screenshot of a blue canvas with a white panel at canvas (x, y); the
// panel's size is in canvas units (1080 x 1920), like CanvasArea's.
SurfacePtr windowShot(int width, int height, int panelX, int panelY) {
    SurfacePtr s = makeImageSurface(width, height);
    cairo_t* cr = cairo_create(s.get());
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.6);
    cairo_paint(cr);
    // The width alone sets the scale, so callers must keep the height close to 16:9 of it. At 540
    // pixels k is 0.5, and a panel at canvas 300, 600 is drawn at pixel 150, 300 with a size of
    // 200 x 150. Here y counts down from the top, as Cairo does.
    const double k = width / 1080.0;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, panelX * k, panelY * k, 400 * k, 300 * k);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

// Brings a shot to the size at which references are stored, so the tests compare with what a
// committed reference would look like.
SurfacePtr smallReference(const SurfacePtr& shot) {
    return harness::downscale(shot.get(), harness::kScreenshotReferenceWidth,
                              harness::kScreenshotReferenceHeight);
}

TEST(WindowScreenshot, ComparesAtTheReferencesSizeWhateverTheWindowsSize) {
    // The first three cases show the same panel in windows of different sizes and must match. The
    // next two move it 300 units down or 200 to the right and must not.
    const SurfacePtr reference = smallReference(windowShot(540, 960, 300, 600));
    struct Case {
        int width, height, panelX, panelY;
        const char* ignore;  ///< "panel": the area of both panels is left out
        bool matches;
    };
    for (const Case& c :
         {Case{540, 960, 300, 600, "", true}, Case{576, 1024, 300, 600, "", true},
          Case{394, 700, 300, 600, "", true}, Case{540, 960, 300, 900, "", false},
          Case{540, 960, 500, 600, "", false}, Case{540, 960, 300, 900, "panel", true}}) {
        harness::ScreenshotCheck check;
        // The area starts at 300, 600 and is 400 wide and 600 high. It covers y from 600 to 1200,
        // which holds the reference's panel (600 to 900) and the moved one (900 to 1200), so only
        // equal background is left to compare.
        if (std::string(c.ignore) == "panel") check.ignore = {{300, 600, 400, 600}};
        const auto d = harness::compareScreenshot(
            windowShot(c.width, c.height, c.panelX, c.panelY).get(), reference.get(), check);
        ASSERT_TRUE(d.readable);
        // Compares the verdict with the expected one, so a case fails both when a difference is
        // missed and when a match is refused.
        EXPECT_EQ(d.differingShare <= check.maxDifferingShare, c.matches)
            << c.width << "x" << c.height << " panel at " << c.panelX << "," << c.panelY << " "
            << c.ignore << ": " << d.differingShare;
    }
}

TEST(WindowScreenshot, AMismatchKeepsTheScreenshotTheReferenceAndTheDifference) {
    // With the variable set to 1 there would be no mismatch to catch, so the test is skipped.
    if (const char* update = std::getenv("WORDSKY_UPDATE_REFERENCES"); update && *update == '1')
        GTEST_SKIP() << "references are being written, not compared";
    // Used only for its temporary folder, which its destructor removes together with the files
    // written here.
    RenderWorld rw;
    const auto shot = rw.dir() / "moved.png";
    const auto reference = rw.dir() / "references" / "panel.png";
    const auto artefacts = rw.dir() / "artefacts";
    // Only the folder for the reference is made here; the one for the artefacts is left to
    // expectScreenshotMatches.
    std::filesystem::create_directories(reference.parent_path());
    cairo_surface_write_to_png(windowShot(540, 960, 300, 900).get(), shot.c_str());
    cairo_surface_write_to_png(smallReference(windowShot(540, 960, 300, 600)).get(),
                               reference.c_str());
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // The expected failure is collected in `failures` instead of failing this test. The
        // reporter lives only in this block, so the assertions after it count as usual.
        harness::expectScreenshotMatches(shot, reference, {}, artefacts);
    }
    ASSERT_EQ(failures.size(), 1);
    // "moved" is the screenshot's file name without its extension, and the names of the three kept
    // files start with it too.
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("moved differs"),
              std::string::npos)
        << failures.GetTestPartResult(0).message();
    for (const char* kept : {"moved-actual.png", "moved-expected.png", "moved-diff.png"})
        EXPECT_TRUE(std::filesystem::exists(artefacts / kept)) << kept;
}

}  // namespace
}  // namespace wordsky::testing
