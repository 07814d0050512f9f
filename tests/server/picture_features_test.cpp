// The matcher names a photographed word picture however the photo frames, turns, lights or
// grounds it (bench/vision_recognition measures it on every real word picture).
#include "server/vision/picture_features.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/picture.h"
#include "engine/still_camera.h"
#include "harness/scene_harness.h"
#include "server/vision/picture_matcher.h"

namespace wordsky::server {
namespace {

/// A word picture: `inside(x, y)` (in 0..1) is object of `colour`, the rest transparent, with
/// a grey outline round the object as the word pictures draw one.
Picture drawn(std::uint32_t colour, const std::function<bool(double, double)>& inside) {
    // Shapes are asked at pixel centres, so the first pixel lies at 0.5 / 120, about 0.004, and
    // the last at about 0.996.
    constexpr int kSide = 120;
    auto in = [&](int x, int y) { return inside((x + 0.5) / kSide, (y + 0.5) / kSide); };
    Picture p(kSide, kSide, 0x00000000);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (!in(x, y)) continue;
            // A pixel belongs to the outline when a point two pixels away in its row or column is
            // outside the object. Near the frame this asks about points beyond 0..1, such as
            // -0.0125. A shape without a bound there, like the wedge at the left and the bottom,
            // gets no outline along that side.
            const bool edge = !in(x - 2, y) || !in(x + 2, y) || !in(x, y - 2) || !in(x, y + 2);
            // Colours are written as red, green, blue and opacity, one byte each, so both of these
            // are opaque while the untouched rest stays at opacity 0.
            p.setPixel(x, y, edge ? 0x707070FF : colour);
        }
    }
    return p;
}

// The name serves for messages and as the file name of the picture, so it must be unique among the
// words.
struct Word {
    int id;
    const char* name;
    Picture picture;
};

// The set holds near misses on purpose: two discs that differ only in colour, and a disc and a bar
// that share one red. The order counts, because the distance test picks words by index, where
// index 0 is id 1.
std::vector<Word> words() {
    auto disc = [](double x, double y) { return std::hypot(x - .5, y - .5) < .42; };
    return {
        {1, "red disc", drawn(0xD02020FF, disc)},
        {2, "blue square",
         drawn(0x2050D0FF,
               [](double x, double y) { return x > .12 && x < .88 && y > .12 && y < .88; })},
        {3, "green wedge", drawn(0x20A040FF, [](double x, double y) { return y > .1 && x < y; })},
        {4, "red bar",
         drawn(0xD02020FF, [](double x, double y) { return x > .4 && x < .6 && y > .05; })},
        {5, "white cloud",
         drawn(0xFAFAFAFF,
               [](double x, double y) { return std::hypot(x - .5, (y - .55) * 1.6) < .42; })},
        {6, "yellow disc", drawn(0xE8C820FF, disc)},
    };
}

// Works backwards from each target pixel to the source pixel it shows, so the turned picture has
// no holes. Corners reach outside the source: at 10 degrees target (0, 0) asks for about (11, -8),
// so pixel() has to accept such coordinates.
Picture turned(const Picture& p, double degrees) {
    const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    Picture out(p.width, p.height, 0x00000000);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double u = x + .5 - p.width / 2.0, v = y + .5 - p.height / 2.0;
            out.setPixel(x, y,
                         p.pixel(static_cast<int>(u * c - v * s + p.width / 2.0),
                                 static_cast<int>(u * s + v * c + p.height / 2.0)));
        }
    }
    return out;
}

Picture brightened(Picture p, double factor) {
    // Steps over whole pixels and changes three of their four bytes, which leaves opacity alone.
    // Values stop at 255: the ground 0xF2 is 242, and 242 * 1.3 = 314.6 becomes plain white, while
    // 0.7 gives 169.
    for (std::size_t i = 0; i < p.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            p.rgba[i + c] = static_cast<std::uint8_t>(std::min(255.0, p.rgba[i + c] * factor));
    return p;
}

Picture onGround(const Picture& picture, std::uint32_t ground, int size, int cx, int cy) {
    Picture photo(400, 400, ground);
    // The square is centred on (cx, cy). Size 300 at (200, 200) covers 50 to 350 of the 400
    // pixels; size 90 at (120, 260) covers 75 to 165 across and 215 to 305 down.
    drawPictureInto(photo, picture, cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2);
    return photo;
}

// Fills a matcher with the six words before each test. Word pictures come in as transparent PNG
// and photos as JPEG, which has no transparency, so a photo's object has to be told from its
// ground.
struct Matching : ::testing::Test {
    harness::TempDir dir;
    PictureMatcher matcher;
    void SetUp() override {
        for (const auto& w : words()) {
            // Word pictures are PNG files with transparency, read as the server reads them.
            const auto file = dir.path() / (std::string(w.name) + ".png");
            ASSERT_TRUE(savePng(w.picture, file));
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            const auto thumbnail = PictureMatcher::thumbnailOf(bytes);
            // Without transparency the word picture would have lost the outline of its object on
            // the way through the file.
            ASSERT_TRUE(thumbnail && thumbnail->transparent) << w.name;
            matcher.add(w.id, *thumbnail);
        }
    }
    /// The id of the word the matcher names first for `photo`, sent as the client sends it.
    int firstFor(const Picture& photo) {
        const auto thumbnail = PictureMatcher::thumbnailOf(encodeJpeg(photo, 75));
        // A photo that cannot be decoded and one without a match both give -1. The word ids start
        // at 1, so either fails the comparison.
        if (!thumbnail) return -1;
        const auto found = matcher.nearest(*thumbnail, 5);
        return found.empty() ? -1 : found.front().wordId;
    }
};

// Seven ways to photograph six words, 42 matches in all, each against the full set of words.
TEST_F(Matching, EachWordIsNamedFirstHoweverThePhotoShowsIt) {
    EXPECT_EQ(matcher.size(), words().size());
    struct Shot {
        const char* what;
        std::function<Picture(const Picture&)> photo;
    } shots[] = {
        {"on white", [](const Picture& p) { return onGround(p, 0xFFFFFFFF, 300, 200, 200); }},
        {"small and off centre",
         [](const Picture& p) { return onGround(p, 0xFFFFFFFF, 90, 120, 260); }},
        {"on a coloured table",
         [](const Picture& p) { return onGround(p, 0x9060C0FF, 300, 200, 200); }},
        {"turned by 10 degrees",
         [](const Picture& p) { return onGround(turned(p, 10), 0xF2F2F2FF, 300, 200, 200); }},
        {"30 % darker",
         [](const Picture& p) { return brightened(onGround(p, 0xF2F2F2FF, 300, 200, 200), 0.7); }},
        {"30 % lighter",
         [](const Picture& p) { return brightened(onGround(p, 0xF2F2F2FF, 300, 200, 200), 1.3); }},
        {"cut into on every side",
         [](const Picture& p) {
             // The picture starts at 20 and the crop at 56, so a tenth of its side is lost there,
             // 36 of 360 pixels. The disc's rim, at about 49, goes with it.
             return onGround(p, 0xFFFFFFFF, 360, 200, 200).cropped(56, 56, 344, 344);
         }},
    };
    for (const auto& shot : shots) {
        for (const auto& w : words())
            EXPECT_EQ(firstFor(shot.photo(w.picture)), w.id) << w.name << ", " << shot.what;
    }
}

// Fixed bounds are used only for the two ends, the same picture and an unrelated one. The cases
// between are compared with each other, since only their order matters.
TEST_F(Matching, DistancesGrowFromTheSamePictureToAnUnrelatedOne) {
    const auto all = words();
    const auto features = [&](const Picture& photo) {
        return PictureFeatures::of(*PictureMatcher::thumbnailOf(encodeJpeg(photo, 75)));
    };
    const auto disc = features(onGround(all[0].picture, 0xFFFFFFFF, 300, 200, 200));
    // Ground, size and position all differ from the first photo, so a small distance shows that
    // none of them counts for much.
    const auto sameDisc = features(onGround(all[0].picture, 0x40A0A0FF, 200, 180, 220));
    const auto yellowDisc = features(onGround(all[5].picture, 0xFFFFFFFF, 300, 200, 200));
    const auto redBar = features(onGround(all[3].picture, 0xFFFFFFFF, 300, 200, 200));
    const auto wedge = features(onGround(all[2].picture, 0xFFFFFFFF, 300, 200, 200));
    EXPECT_LT(PictureFeatures::distance(disc, sameDisc), 0.3f);
    EXPECT_GT(PictureFeatures::distance(disc, yellowDisc),
              PictureFeatures::distance(disc, sameDisc))
        << "the same outline in another colour";
    EXPECT_GT(PictureFeatures::distance(disc, redBar), PictureFeatures::distance(disc, sameDisc))
        << "the same colour in another outline";
    EXPECT_GT(PictureFeatures::distance(disc, wedge), 0.8f);
    EXPECT_FLOAT_EQ(PictureFeatures::distance(wedge, wedge), 0.0f);
}

TEST(PictureFeatures, AFrameWithoutAPlainEdgeIsAllObject) {
    // Stripes of many colours to the edge: nothing tells a ground, so all of it is the object.
    Thumbnail t;
    // Built by hand, with no file or JPEG loss between the pattern and the features.
    t.width = 32;
    t.height = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Neighbours differ strongly: along the first row the values run 0, 0.7, 0.3, 1.0, so
            // no even colour lies along the border.
            const float v = static_cast<float>((x * 7 + y * 3) % 11) / 10.0f;
            // A grid holds three colour values and one opacity per cell, row by row; both lists
            // must fit width times height.
            t.rgb.insert(t.rgb.end(), {v, 1.0f - v, 0.5f});
            t.alpha.push_back(1.0f);
        }
    const auto f = PictureFeatures::of(t);
    // The square's outer cells reach half a cell past the frame.
    for (float cell : f.shape) EXPECT_GT(cell, 0.85f);
    // A grid without cells gives a shape of zeros, not an object that fills the frame.
    const auto empty = PictureFeatures::of(Thumbnail{});
    for (float cell : empty.shape) EXPECT_EQ(cell, 0.0f);
}

}  // namespace
}  // namespace wordsky::server
