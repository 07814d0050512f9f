// What the shared composer draws, read back from headless frames, and what it redraws.

#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/render/theme.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "render/render_test_support.h"

namespace wordsky::testing {
namespace {

// The black background comes first, so the inner nodes are drawn over it and a pixel they leave
// uncovered reads as black. `inner` must hold complete nodes, as it is pasted in before the
// closing tags.
std::string canvasWith(const std::string& inner) {
    return "<scene><node name=\"Canvas\"><Canvas/><node name=\"Background\"><Image "
           "color=\"#000000\"/></node>" +
           inner + "</node></scene>";
}

TEST(Redraws, AnUnchangedFrameRedrawsNothingAndOneChangedTextRedrawsOneTexture) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderLanguages");
    rw.frame();
    const auto first = rw.renderer().redrawCount();
    // Guards the checks below: an empty scene would also keep its count unchanged. The count adds
    // up over frames, so an equal value later means that nothing was redrawn in between.
    EXPECT_GT(first, 10u);
    rw.frame();
    EXPECT_EQ(rw.renderer().redrawCount(), first);
    rw.node("Canvas/Turkish").getComponent<Text>()->setText("Günaydın!");
    rw.frame();
    EXPECT_EQ(rw.renderer().redrawCount(), first + 1);
}

TEST(Redraws, MovingScalingRotatingAndFadingRecompositeWithoutRedrawing) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderLanguages");
    rw.frame();
    const auto before = rw.renderer().redrawCount();
    Node& popup = rw.node("Canvas/FrontCanvas/SmallPopup");
    // Scale, opacity, rotation and position are applied when the cached textures are put together,
    // so none of these changes may cost a redraw. A change that altered the texture itself, such
    // as new text, would raise the count.
    popup.scale = {0.6f, 0.6f, 1.0f};  // an opening popup
    popup.alpha = 0.3f;
    rw.node("Canvas/Title").rotationZ = 15.0f;
    rw.node("Canvas/English").rect.anchoredPosition.x += 40.0f;
    rw.frame();
    EXPECT_EQ(rw.renderer().redrawCount(), before);
}

TEST(Redraws, PressingAButtonRedrawsOnlyItsGraphic) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderLanguages");
    rw.frame();
    const auto before = rw.renderer().redrawCount();
    // The point is x = 340, y = 633.6 - 380 + 50 + 70 = 373.6 in screen units, which lies on the
    // button. The same point is read again after the press, so the two colours can be compared.
    const std::uint32_t atRest = rw.pixelAt(540 - 200, 1920 * 0.33f - 380 + 50 + 70);
    // Only the press is sent, with no release, so the button is still held down when the next
    // frame is drawn.
    rw.node("Canvas/FrontCanvas/SmallPopup/Popup/Buttons/Button1")
        .getComponent<Button>()
        ->onPointerDown({});
    rw.frame();
    EXPECT_EQ(rw.renderer().redrawCount(), before + 1);
    const std::uint32_t pressed = rw.pixelAt(540 - 200, 1920 * 0.33f - 380 + 50 + 70);
    EXPECT_LT(green(pressed), green(atRest));  // darker
}

// One scene, a point in it and the colour expected there. The screen is 1080 x 1920 units with its
// origin at the bottom left, so 540, 960 is the middle.
struct Probe {
    const char* what;
    std::string scene;
    float x, y;    ///< screen units
    unsigned rgb;  ///< expected colour
};

class PixelProbe : public ::testing::TestWithParam<Probe> {};

TEST_P(PixelProbe, ShowsTheExpectedColour) {
    const Probe& p = GetParam();
    // The folder is handed to the world as an extra resource root, which is how "Images/white" and
    // "Images/red" in the scenes are found. It must exist before the scene is loaded.
    const auto sprites = freshTempDir("sprites");
    writeSolidPng(sprites / "Images" / "white.png", 8, 8, 1, 1, 1);
    writeSolidPng(sprites / "Images" / "red.png", 8, 8, 1, 0, 0);
    RenderWorld rw({sprites});
    rw.loadXml(p.scene);
    rw.frame();
    const std::uint32_t px = rw.pixelAt(p.x, p.y);
    // Each channel is compared on its own with a margin of 6 out of 255, which absorbs rounding:
    // half of white is 127.5, while the table expects 0x80, or 128.
    EXPECT_NEAR(red(px), static_cast<int>((p.rgb >> 16) & 0xFF), 6) << p.what;
    EXPECT_NEAR(green(px), static_cast<int>((p.rgb >> 8) & 0xFF), 6) << p.what;
    EXPECT_NEAR(blue(px), static_cast<int>(p.rgb & 0xFF), 6) << p.what;
    std::filesystem::remove_all(sprites);
}

// The 800 unit bar is centred and spans x from 140 to 940. Half filled it ends at 540, so the
// probe at 340 hits red and the one at 740 hits the background.
const std::string kHalfBar = canvasWith(
    "<node name=\"Bar\" anchor=\"0.5,0.5\" size=\"800,100\"><Image color=\"#FF0000\" "
    "fillMethod=\"horizontal\" "
    "fillAmount=\"0.5\"/></node>");
// The bar spans y from 560 to 1360 and fills from the bottom. A quarter ends at 760, so 660 is
// green and 1060 is black.
const std::string kHalfHeight = canvasWith(
    "<node name=\"Bar\" anchor=\"0.5,0.5\" size=\"100,800\"><Image color=\"#00FF00\" "
    "fillMethod=\"vertical\" "
    "fillAmount=\"0.25\"/></node>");
// White multiplied by the tint gives the tint itself, so the expected colour equals the one in the
// scene.
const std::string kTintedSprite = canvasWith(
    "<node name=\"Pic\" anchor=\"0.5,0.5\" size=\"400,400\"><Image sprite=\"Images/white\" "
    "color=\"#FF8000\"/></node>");
// Pure red turned to grey has the brightness 0.299 x 255 = 76, or 0x4C. The blue tint then keeps
// only the blue channel, which gives 0x00004C. Without the grey step, red times blue would be
// black.
const std::string kRecolouredSprite = canvasWith(
    "<node name=\"Pic\" anchor=\"0.5,0.5\" size=\"400,400\"><Image sprite=\"Images/red\" "
    "color=\"#0000FF\" greyscale=\"true\"/></node>");
// The viewport spans y from 760 to 1160, while the centred content would reach from 360 to 1560.
// The probe at 1360 therefore lies on the content but outside the viewport, and only clipping
// makes it black.
const std::string kClippedList = canvasWith(
    "<node name=\"List\" anchor=\"0.5,0.5\" size=\"400,400\"><ScrollView/>"
    "<node name=\"Content\" anchor=\"0.5,0.5\" size=\"400,1200\"><Image "
    "color=\"#0000FF\"/></node></node>");
const std::string kTranslucent =
    canvasWith("<node name=\"Veil\" alpha=\"0.5\"><Image color=\"#FFFFFF\"/></node>");

INSTANTIATE_TEST_SUITE_P(
    Images, PixelProbe,
    ::testing::Values(
        Probe{"filled half of a horizontal bar", kHalfBar, 540 - 200, 960, 0xFF0000},
        Probe{"empty half of a horizontal bar", kHalfBar, 540 + 200, 960, 0x000000},
        Probe{"bottom quarter of a vertical fill", kHalfHeight, 540, 960 - 300, 0x00FF00},
        Probe{"above a vertical fill", kHalfHeight, 540, 960 + 100, 0x000000},
        Probe{"a white sprite tinted orange", kTintedSprite, 540, 960, 0xFF8000},
        Probe{"a red sprite drawn grey and tinted blue", kRecolouredSprite, 540, 960, 0x00004C},
        Probe{"scroll content inside the viewport", kClippedList, 540, 960, 0x0000FF},
        Probe{"scroll content outside the viewport is clipped", kClippedList, 540, 960 + 400,
              0x000000},
        Probe{"half opacity over black", kTranslucent, 540, 960, 0x808080}));

TEST(WorldSprites, AreDrawnThroughTheCameraUnderTheUi) {
    const auto sprites = freshTempDir("sprites");
    writeSolidPng(sprites / "Images" / "white.png", 8, 8, 1, 1, 1);
    writeSolidPng(sprites / "Images" / "red.png", 8, 8, 1, 0, 0);
    RenderWorld rw({sprites});
    rw.loadXml(
        "<scene><node name=\"Main Camera\"><Camera orthographicSize=\"9.6\" "
        "background=\"#000000\"/></node>"
        "<node name=\"Picture\" position=\"2,0\"><SpriteRenderer sprite=\"Images/white\" "
        "color=\"#00FF00\" size=\"2,2\"/></node>"
        "<node name=\"Canvas\"><Canvas/><node name=\"Corner\" anchor=\"0,0\" pivot=\"0,0\" "
        "size=\"100,100\">"
        "<Image color=\"#FF0000\"/></node></node></scene>");
    rw.frame();
    // 9.6 world units are 960 screen units: the sprite centres 200 units right of the middle.
    EXPECT_EQ(green(rw.pixelAt(540 + 200, 960)), 255);
    EXPECT_EQ(green(rw.pixelAt(540 - 200, 960)), 0);
    EXPECT_EQ(red(rw.pixelAt(20, 20)), 255);
    // Moves the centre to x = 540 - 200 = 340, the point that was just seen without green. The
    // camera must pick up the new position on the next frame.
    rw.node("Picture").position.x = -2.0f;
    rw.frame();
    EXPECT_EQ(green(rw.pixelAt(540 - 200, 960)), 255);
    std::filesystem::remove_all(sprites);
}

TEST(Culling, PagesBesideTheShownOneAreNotCompositedAndComeBackWithoutARedraw) {
    RenderWorld rw;
    rw.loadXml(canvasWith(R"(<node name="Pages" anchor="0.5,0.5" size="1080,1920">
  <Pager content="Content"/>
  <node name="Content" anchorMin="0,0" anchorMax="1,1">
    <node name="Red" anchorMin="0,0" anchorMax="1,1"><Image color="#FF0000"/></node>
    <node name="Green" anchorMin="0,0" anchorMax="1,1"><Image color="#00FF00"/></node>
  </node>
</node>)"));
    rw.frame();
    rw.frame();
    // The two pages are told apart by their colour.
    auto composited = [&](Color tint) {
        // Looks only at the layers of the last frame: a page that is out of sight has no layer
        // here even while its texture is kept.
        for (const Layer& layer : rw.renderer().composer()->layers()) {
            const auto* look = std::get_if<ImageLook>(&layer.texture->look.content);
            // get_if yields null for layers that are not images, and these are passed over. The
            // exact colour comparison works because the tints consist of zeros and ones.
            if (look && look->tint == tint) return true;
        }
        return false;
    };
    const Color redPage{1.0f, 0.0f, 0.0f, 1.0f}, greenPage{0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(composited(redPage));
    EXPECT_FALSE(composited(greenPage)) << "the page beside, out of the clip";
    EXPECT_EQ(red(rw.pixelAt(540, 960)), 255);
    // Taken before the switch. As the count may not rise afterwards, the green page's texture must
    // already have been drawn by now, although the page is not composited.
    const auto drawn = rw.renderer().redrawCount();
    rw.node("Canvas/Pages").getComponent<Pager>()->select(1, true);
    rw.frame();
    rw.frame();
    EXPECT_TRUE(composited(greenPage));
    EXPECT_FALSE(composited(redPage));
    EXPECT_EQ(green(rw.pixelAt(540, 960)), 255);
    EXPECT_EQ(rw.renderer().redrawCount(), drawn) << "its texture was kept while out of sight";
}

TEST(Occlusion, AFullScreenOpaquePictureHidesWhatLiesUnderItAndLaterLayersStillBlend) {
    RenderWorld rw;
    // Under and Veil cover the same central square with the black background between them. Veil's
    // alpha 0x80 leaves 255 x 128 / 255 = 128 of its red over black. It ends at x = 740, so the
    // probe at 840 sees the background alone, and Solid covers the probe at y = 1360.
    rw.loadXml(R"(<scene><node name="Main Camera"><Camera background="#0000FF"/></node>
<node name="Canvas"><Canvas/>
  <node name="Under" anchor="0.5,0.5" size="400,400"><Image color="#00FF00"/></node>
  <node name="Background"><Image color="#000000"/></node>
  <node name="Veil" anchor="0.5,0.5" size="400,400"><Image color="#FF000080"/></node>
  <node name="Solid" anchor="0.5,0.5" pos="0,400" size="200,200"><Image color="#FFFFFF"/></node>
</node></scene>)");
    rw.frame();
    const std::uint32_t veiled = rw.pixelAt(540, 960);
    EXPECT_NEAR(red(veiled), 128, 2) << "half of the red over black";
    EXPECT_EQ(green(veiled), 0) << "the green square under the background stays hidden";
    EXPECT_EQ(rw.pixelAt(540 + 300, 960) & 0xFFFFFF, 0u) << "black, not the camera's blue";
    EXPECT_EQ(rw.pixelAt(540, 960 + 400) & 0xFFFFFF, 0xFFFFFFu) << "an opaque square, copied";
}

TEST(Dropdowns, TheOpenListCoversLaterElements) {
    RenderWorld rw;
    rw.loadXml(
        canvasWith("<node name=\"Choice\" anchor=\"0.5,0.5\" size=\"600,100\"><Dropdown "
                   "options=\"A|B|C\"/></node>"
                   "<node name=\"Later\" anchor=\"0.5,0.5\" pos=\"0,-200\" size=\"600,100\"><Image "
                   "color=\"#FF0000\"/></node>"));
    rw.frame();
    // Confirms that the probe lies on the later element while the list is closed; without this the
    // check after opening would prove nothing.
    EXPECT_EQ(red(rw.pixelAt(540 + 250, 960 - 200)), 255);
    // Green decides the check after this: the red element has none, whereas red is full in both
    // red and white.
    rw.node("Canvas/Choice").getComponent<Dropdown>()->setExpanded(true);
    rw.frame();
    // The third row of the list, white where the red element was.
    EXPECT_GT(green(rw.pixelAt(540 + 250, 960 - 200)), 200);
}

TEST(InputFields, ShowTheCaretOnlyWhileFocusedAndBlinkingOn) {
    RenderWorld rw;
    rw.loadXml(canvasWith(
        "<node name=\"Field\" anchor=\"0.5,0.5\" size=\"800,120\"><InputField/></node>"));
    auto* field = rw.node("Canvas/Field").getComponent<InputField>();
    rw.frame();
    const auto unfocused = rw.renderer().redrawCount();
    rw.world().uiEvents().focus(field);
    rw.frame();
    EXPECT_EQ(rw.renderer().redrawCount(), unfocused + 1);
    // The queued text reaches the focused field during the next frame, and the new text costs a
    // single redraw.
    rw.world().input().queueText("Ada");
    rw.frame();
    EXPECT_EQ(field->text(), "Ada");
    EXPECT_EQ(rw.renderer().redrawCount(), unfocused + 2);
    // The caret blinks on real time, twice a second: over a second the texture changes.
    const auto typed = rw.renderer().redrawCount();
    // Sixty frames of 1/60 s make up that second.
    for (int i = 0; i < 60; ++i) rw.frame();
    EXPECT_GE(rw.renderer().redrawCount(), typed + 2);
}

TEST(Screenshots, WriteAPngOfTheFrameAndFailOnAnUnwritablePath) {
    RenderWorld rw;
    rw.loadScene("Scenes/RenderLanguages");
    const auto file = rw.dir() / "shot.png";
    ASSERT_TRUE(rw.renderer().screenshot(rw.world(), file));  // draws a frame first
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // The default of 0.5 pixels per unit turns 1080 x 1920 units into 540 x 960 pixels.
    EXPECT_EQ(cairo_image_surface_get_width(png), 540);
    EXPECT_EQ(cairo_image_surface_get_height(png), 960);
    cairo_surface_destroy(png);
    EXPECT_FALSE(
        rw.renderer().screenshot(rw.world(), rw.dir() / "no" / "such" / "folder" / "shot.png"));
}

TEST(Screenshots, FollowThePixelScale) {
    // A quarter of a pixel per unit gives 1080 x 0.25 = 270 by 1920 x 0.25 = 480.
    RenderWorld rw({}, 0.25f);
    rw.loadScene("Scenes/RenderLanguages");
    rw.frame();
    EXPECT_EQ(rw.renderer().width(), 270);
    EXPECT_EQ(rw.renderer().height(), 480);
}

}  // namespace
}  // namespace wordsky::testing
