// Screens in English, Turkish, Russian and Arabic drawn headless and compared with the
// committed reference images. Set WORDSKY_UPDATE_REFERENCES=1 to rewrite the references
// (then look at them before committing).

#include "harness/reference_image.h"

#include <cairo.h>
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
    const harness::ImageDifference d = harness::compareFrames(rw.renderer().frame(), expected);
    cairo_surface_destroy(expected);
    EXPECT_TRUE(d.sameSize);
    EXPECT_GT(d.differingShare, harness::kMaxDifferingShare);
}

}  // namespace
}  // namespace wordsky::testing
