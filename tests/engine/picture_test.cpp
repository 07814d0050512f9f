// Pictures made at run time: the codecs, the crop, the still camera and how a picture reaches
// the screen.
#include "engine/picture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/headless_renderer.h"
#include "engine/still_camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "engine/v4l2_camera.h"
#include "engine/world.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

/// Four quarters of different colours, so that any flip or shift shows.
Picture quarters(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer halves set the borders: an 8 by 6 picture turns right at x 4 and low at y 3.
            const bool right = x >= w / 2, low = y >= h / 2;
            p.setPixel(x, y,
                       right ? (low ? 0x2040E0FF : 0x20C040FF) : (low ? 0xE0C020FF : 0xE02020FF));
        }
    return p;
}

// Returns the largest difference among red, green and blue. The shift starts at 8 because alpha
// sits in the lowest byte and is left out.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 8; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

TEST(Picture, CropsClampedToThePicture) {
    const Picture p = quarters(8, 6);
    // The arguments are left, top, right and bottom, with the last two exclusive: 6 - 2 and 5 - 1
    // give 4 by 4, and the crop's pixel (3,3) is the source's (5,4).
    const Picture c = p.cropped(2, 1, 6, 5);
    ASSERT_EQ(c.width, 4);
    ASSERT_EQ(c.height, 4);
    EXPECT_EQ(c.pixel(0, 0), p.pixel(2, 1));
    EXPECT_EQ(c.pixel(3, 3), p.pixel(5, 4));
    EXPECT_EQ(p.cropped(-5, -5, 100, 100).width, 8);
    // Equal left and right edges leave no width. In the next case the left edge is already past
    // the picture, so clamping leaves nothing either.
    EXPECT_TRUE(p.cropped(6, 0, 6, 6).empty());
    EXPECT_TRUE(p.cropped(9, 0, 20, 6).empty());
    EXPECT_EQ(p.pixel(8, 0), 0u) << "outside";
}

TEST(Picture, JpegAndPngKeepThePictureThePngExactly) {
    const Picture p = quarters(64, 48);
    const std::string jpeg = encodeJpeg(p, 75);
    ASSERT_GT(jpeg.size(), 100u);
    // A JPEG stream starts with the bytes FF D8. The cast is needed because a plain char may be
    // signed, and FF would then compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
    const auto back = decodePictureBytes(jpeg);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 64);
    ASSERT_EQ(back->height, 48);
    // The sample points lie well inside the four quarters, away from the colour borders where JPEG
    // smears most. Since the codec is lossy, a channel may be off by up to 12.
    for (auto [x, y] : {std::pair{8, 8}, {56, 8}, {8, 40}, {56, 40}})
        EXPECT_LE(channelDistance(back->pixel(x, y), p.pixel(x, y)), 12) << x << "," << y;
    EXPECT_LT(encodeJpeg(p, 20).size(), encodeJpeg(p, 95).size()) << "the quality is used";

    harness::TempDir dir;
    ASSERT_TRUE(savePng(p, dir.path() / "q.png"));
    const auto png = loadPicture(dir.path() / "q.png");
    ASSERT_TRUE(png);
    // PNG is lossless, so the whole pixel buffer must match, not just samples.
    EXPECT_EQ(png->rgba, p.rgba);
    // An empty picture has nothing to encode and gives an empty string.
    EXPECT_EQ(encodeJpeg(Picture{}, 75), "");
}

TEST(Picture, DecodingRefusesWhatIsNoPictureOrClaimsTooManyPixels) {
    const std::string jpeg = encodeJpeg(quarters(32, 32), 75);
    std::string png;
    {
        // The PNG bytes are fetched by way of a file, as savePng writes to a path. They are copied
        // out before the folder goes away at the end of the block.
        harness::TempDir dir;
        savePng(quarters(32, 32), dir.path() / "q.png");
        std::ifstream in(dir.path() / "q.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A PNG header that claims 100000 x 100000 pixels.
    std::string huge = png;
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t side = 100000;
        // Width and height are big-endian 32-bit numbers at offsets 16 and 20, after the 8-byte
        // signature and the chunk's length and type. 100000 is 0x000186A0, so the bytes written
        // are 00, 01, 86 and A0.
        for (int b = 0; b < 4; ++b) huge[16 + i * 4 + b] = static_cast<char>(side >> (24 - 8 * b));
    }
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"text", "{\"images\": []}"},
                 {"empty", ""},
                 {"a JPEG cut after its header", jpeg.substr(0, 20)},
                 {"a PNG cut in its header", png.substr(0, 12)},
                 {"a PNG claiming 100000 pixels a side", huge}};
    for (const auto& c : cases) EXPECT_FALSE(decodePictureBytes(c.bytes)) << c.what;
}

TEST(StillCamera, ShowsThePictureOverItsBackgroundInItsBoxAtTheAskedSize) {
    harness::TempDir dir;
    Picture red(10, 10, 0xE02020FF);
    red.setPixel(0, 0, 0x00000000);  // transparent corner: the background shows through
    savePng(red, dir.path() / "b.png");
    savePng(Picture(10, 10, 0x2040E0FF), dir.path() / "a.png");
    dir.write("notes.txt", "not a picture");

    const auto files = stillPicturesIn(dir.path());
    // The text file is left out and the list is in name order, a.png first although b.png was
    // written first.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "a.png");
    // A path to a single picture is accepted in place of a folder.
    EXPECT_EQ(stillPicturesIn(dir.path() / "b.png").size(), 1u);

    // The camera reads this variable through the lambda, so adding to it moves the slide show on
    // without any waiting.
    auto now = std::chrono::steady_clock::time_point{};
    StillCameraScene scene;
    // The order given here is kept, so the red picture comes first, unlike in the folder listing.
    scene.pictures = {dir.path() / "b.png", dir.path() / "a.png"};
    scene.background = 0xF0F0F0FF;
    // The box edges are fractions of the frame: at 200 by 100 they become x 100 to 200 and y 0 to
    // 50.
    scene.left = 0.5f;
    scene.top = 0.0f;
    scene.right = 1.0f;
    scene.bottom = 0.5f;
    scene.secondsPerPicture = 2.0;
    StillPictureCamera camera(scene, [&] { return now; });
    EXPECT_EQ(camera.picture(), nullptr) << "nothing before it plays";
    ASSERT_TRUE(camera.play(200, 100, 60));
    auto frame = camera.picture();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 200);
    EXPECT_EQ(frame->height, 100);
    // The box is the top right quarter, 100 x 50: the square picture fills its middle 50 x 50.
    EXPECT_EQ(frame->pixel(150, 25), 0xE02020FFu);
    // The square picture covers x 125 to 175, so x 110 is inside the box but left of the picture.
    EXPECT_EQ(frame->pixel(110, 25), 0xF0F0F0FFu) << "beside the picture";
    EXPECT_EQ(frame->pixel(150, 75), 0xF0F0F0FFu) << "below the box";
    // Ten pixels are scaled to 50, so a source pixel covers 5 by 5. Point (126,1) falls in source
    // pixel (0,0), the transparent one.
    EXPECT_EQ(frame->pixel(126, 1), 0xF0F0F0FFu) << "the transparent corner";
    // This compares pointers, not contents: an unchanged scene hands out the same frame object
    // again.
    EXPECT_EQ(camera.picture(), frame) << "the same frame until something changes";

    // 2.1 s is just past the 2 s a picture stays. The second jump reaches 4.2 s, where the index
    // wraps from the last picture to the first.
    now += std::chrono::milliseconds(2100);
    EXPECT_EQ(camera.picture()->pixel(150, 25), 0x2040E0FFu) << "the next picture";
    now += std::chrono::milliseconds(2100);
    EXPECT_EQ(camera.picture()->pixel(150, 25), 0xE02020FFu) << "and round again";

    // Without pictures there is still one camera to open, and it shows the plain background. An
    // index past the list gives null.
    StillPictureCameras none(StillCameraScene{});
    EXPECT_EQ(none.names().size(), 1u);
    auto empty = none.open(0);
    ASSERT_TRUE(empty && empty->play(40, 30, 30));
    EXPECT_EQ(empty->picture()->pixel(20, 15), StillCameraScene{}.background);
    EXPECT_EQ(none.open(1), nullptr);
}

TEST(V4l2Cameras, OnlyVideoCaptureDevicesAreListed) {
    // Files named like devices that are none: no camera, nothing opened.
    harness::TempDir dir;
    // Some names have the usual form of a device and some do not. The first kind shows that a
    // fitting name is not enough to be listed.
    for (const char* name : {"video0", "video12", "videox", "video", "video123456789", "tty0"})
        dir.write(name, "not a device");
    V4l2Cameras cameras(dir.path());
    EXPECT_TRUE(cameras.names().empty());
    EXPECT_EQ(cameras.open(0), nullptr);
    // A camera object can be made for a path that does not exist; the failure shows when play
    // returns false, and no picture follows.
    V4l2Camera missing(dir.path() / "video7", "missing");
    EXPECT_FALSE(missing.play(1080, 1920, 60));
    EXPECT_FALSE(missing.isPlaying());
    EXPECT_EQ(missing.picture(), nullptr);
}

TEST(ImagePicture, APictureMadeAtRunTimeIsDrawnInsteadOfTheSprite) {
    harness::TempDir dir;
    dir.write("Scenes/P.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="Photo"><Image color="#FFFFFF"/></node>
</node></scene>)");
    harness::HarnessOptions o;
    o.realResources = false;
    o.extraRoots = {dir.path()};
    o.setup = [](World& w) { w.scenes().add("P", "Scenes/P", nullptr); };
    harness::SceneHarness h(o);
    // At a tenth of the 1080 by 1920 screen, the middle (540,960) becomes pixel (54,96), which is
    // read below.
    HeadlessRenderer renderer(0.1f);
    h.world().setRenderer(&renderer);
    h.loadScene("P");
    auto* image = h.world().findByName("Photo")->getComponent<Image>();
    image->setPicture(std::make_shared<Picture>(9, 16, 0x20C040FF));
    h.step();
    // The renderer's pixel has its colour in the low 24 bits, while a Picture keeps alpha there.
    // So 0x20C040FF is compared as 0x20C040.
    EXPECT_EQ(renderer.pixel(54, 96) & 0xFFFFFF, 0x20C040u);
    EXPECT_NE(h.dump().dump().find("\"picture\":\"9x16\""), std::string::npos);
    const auto version = image->version();
    // Setting the picture already held must leave the version alone.
    image->setPicture(image->picture());
    EXPECT_EQ(image->version(), version) << "the same picture draws nothing new";
    image->setPicture(nullptr);
    h.step();
    EXPECT_EQ(renderer.pixel(54, 96) & 0xFFFFFF, 0xFFFFFFu) << "back to the plain image";
    EXPECT_EQ(h.dump().dump().find("\"picture\""), std::string::npos);
    // The renderer is declared after the harness and so is destroyed before it. The world has to
    // let go of the pointer first.
    h.world().setRenderer(nullptr);
}

TEST(PagerPages, HiddenChildrenAreNoPages) {
    harness::TempDir dir;
    dir.write("Scenes/G.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="Strip" size="600,400"><Image/><Pager page="3"/>
    <node name="Content" anchorMin="0,0" anchorMax="1,1">
      <node name="A"/><node name="B"/><node name="C"/><node name="D"/><node name="E"/>
    </node>
  </node>
</node></scene>)");
    harness::HarnessOptions o;
    o.realResources = false;
    o.extraRoots = {dir.path()};
    o.setup = [](World& w) { w.scenes().add("G", "Scenes/G", nullptr); };
    harness::SceneHarness h(o);
    h.loadScene("G");
    h.step();
    auto& pager = *h.world().findByName("Strip")->getComponent<Pager>();
    ASSERT_EQ(pager.pageCount(), 5);
    // The scene opens on page 3, which is gone once two pages are left, so the pager falls back to
    // index 1. The children past the count are made inactive, not removed.
    pager.setPageCount(2);
    EXPECT_EQ(pager.pageCount(), 2);
    EXPECT_EQ(pager.currentPage(), 1) << "back onto the last page left";
    EXPECT_FALSE(h.world().findByName("Content")->child("C")->activeSelf());
    // A selection past the end is clamped to the last visible page.
    pager.select(4, true);
    EXPECT_EQ(pager.currentPage(), 1);
    EXPECT_FLOAT_EQ(h.world().findByName("B")->rect.anchoredPosition.x, 0.0f) << "on screen";
    // With no pages the current page is 0, not -1.
    pager.setPageCount(0);
    EXPECT_EQ(pager.pageCount(), 0);
    EXPECT_EQ(pager.currentPage(), 0);
    // The count is capped by the five children, and the hidden ones count as pages again.
    pager.setPageCount(7);
    EXPECT_EQ(pager.pageCount(), 5);
}

}  // namespace
}  // namespace wordsky
