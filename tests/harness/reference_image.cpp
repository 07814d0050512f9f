/*
 * Checks rendered pictures against stored PNG references, in two ways. Renderer frames are
 * compared at full size and must have the reference's dimensions; window screenshots are first
 * averaged down to the reference's size and may leave out areas of the canvas. Both count a pixel
 * as differing when one colour channel is off by more than the shared tolerance, and compare the
 * share of such pixels with a limit. An environment variable turns both checks into writing the
 * reference, and a mismatch leaves pictures behind for inspection.
 */
#include "harness/reference_image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace wordsky::harness {
namespace {

// Anti-aliasing and font rasterizer versions move edges by a little; a wrong glyph, a
// missing line or a mirrored word changes far more pixels than this allows.
constexpr int kChannelTolerance = 40;

// The units of CanvasArea; ignored areas are scaled from this size to that of the compared
// picture.
constexpr int kCanvasWidth = 1080;
constexpr int kCanvasHeight = 1920;

bool updatingReferences() {
    const char* update = std::getenv("WORDSKY_UPDATE_REFERENCES");
    // Only the exact value "1" switches updating on; "0", "true" or an empty value leaves the
    // checks running.
    return update && std::string(update) == "1";
}

// Reads one 32-bit pixel. Rows are stepped by the stride in bytes, as it may exceed the width
// times 4. Callers flush the surface first and keep x and y inside it.
std::uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// In Cairo's 32-bit pixels, shift 0 is blue, 8 green, 16 red and 24 alpha.
int channel(std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

/// The pixels of a `width` x `height` picture that `ignore` (canvas units) leaves out.
std::vector<bool> ignoredPixels(const std::vector<CanvasArea>& ignore, int width, int height) {
    std::vector<bool> out(static_cast<std::size_t>(width) * height, false);
    for (const CanvasArea& a : ignore) {
        // The near edges round down and the far edges round up, so a partly covered pixel is
        // ignored as a whole. At a width of 180, an area with x 100 and width 100 starts at 18000
        // / 1080 = 16 and ends before 37079 / 1080 = 34. Clamping keeps areas that reach past the
        // canvas inside the mask.
        const int x0 = std::clamp(a.x * width / kCanvasWidth, 0, width);
        const int y0 = std::clamp(a.y * height / kCanvasHeight, 0, height);
        const int x1 =
            std::clamp(((a.x + a.width) * width + kCanvasWidth - 1) / kCanvasWidth, 0, width);
        const int y1 =
            std::clamp(((a.y + a.height) * height + kCanvasHeight - 1) / kCanvasHeight, 0, height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) out[static_cast<std::size_t>(y) * width + x] = true;
    }
    return out;
}

SurfacePtr readPng(const std::filesystem::path& file) {
    return adoptSurface(cairo_image_surface_create_from_png(file.c_str()));
}

}  // namespace

SurfacePtr downscale(cairo_surface_t* picture, int width, int height) {
    SurfacePtr out = makeImageSurface(width, height);
    if (!out || !picture) return {};
    // Completes pending drawing so that the direct pixel reads see it.
    cairo_surface_flush(picture);
    const int sw = cairo_image_surface_get_width(picture);
    const int sh = cairo_image_surface_get_height(picture);
    auto* data = cairo_image_surface_get_data(out.get());
    const int stride = cairo_image_surface_get_stride(out.get());
    for (int ty = 0; ty < height; ++ty) {
        // Source rows y0 up to but not including y1 feed this target row. Shrinking 960 rows to
        // 320 gives row 1 the rows 3 to 5, and neighbouring ranges meet without a gap. When
        // enlarging, the range could be empty, so max keeps at least one row and the division
        // below never meets a zero count.
        const int y0 = ty * sh / height, y1 = std::max(y0 + 1, (ty + 1) * sh / height);
        auto* row = reinterpret_cast<std::uint32_t*>(data + ty * stride);
        for (int tx = 0; tx < width; ++tx) {
            const int x0 = tx * sw / width, x1 = std::max(x0 + 1, (tx + 1) * sw / width);
            // 32 bits hold the sum of over 16 million pixels at 255 each, far more than one target
            // pixel covers when a window is scaled to reference size.
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t p = pixelAt(picture, x, y);
                    for (int c = 0; c < 4; ++c) sum[c] += channel(p, 8 * c);
                }
            const auto n = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c) p |= (sum[c] / n) << (8 * c);
            row[tx] = p | 0xFF000000u;  // screenshots are opaque
        }
    }
    // Tells Cairo that the pixels were changed behind its back, so that it drops anything it had
    // cached.
    cairo_surface_mark_dirty(out.get());
    return out;
}

ScreenshotDifference compareScreenshot(cairo_surface_t* actual, cairo_surface_t* reference,
                                       const ScreenshotCheck& check) {
    ScreenshotDifference d;
    // The defaults stand for a failure: not readable, with a share of 1.0 and no picture.
    if (!actual || !reference) return d;
    const int w = cairo_image_surface_get_width(reference);
    const int h = cairo_image_surface_get_height(reference);
    SurfacePtr small = downscale(actual, w, h);
    if (!small) return d;
    d.readable = true;
    cairo_surface_flush(reference);
    const std::vector<bool> ignored = ignoredPixels(check.ignore, w, h);
    d.diff = makeImageSurface(w, h);
    auto* out = cairo_image_surface_get_data(d.diff.get());
    const int stride = cairo_image_surface_get_stride(d.diff.get());
    long compared = 0, differing = 0;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = pixelAt(small.get(), x, y), e = pixelAt(reference, x, y);
            // Dividing the sum of three channels by 6 gives half their mean, so white becomes 127.
            // The dimmed background lets the red pixels stand out.
            const int grey = (channel(a, 16) + channel(a, 8) + channel(a, 0)) / 6;
            const auto g = static_cast<std::uint32_t>(grey);
            if (ignored[static_cast<std::size_t>(y) * w + x]) {
                // Ignored pixels get a blue tint, so the picture shows what was left out: white
                // becomes 127, 127, 223. They enter neither count.
                row[x] = 0xFF000000u | (g << 16) | (g << 8) | std::min(255u, g + 96);
                continue;
            }
            ++compared;
            bool differs = false;
            // One channel is enough, and an offset of exactly the tolerance still passes. The loop
            // ends at red, so alpha is not compared.
            for (int shift = 0; shift <= 16; shift += 8)
                differs =
                    differs || std::abs(channel(a, shift) - channel(e, shift)) > kChannelTolerance;
            if (differs) ++differing;
            row[x] = differs ? 0xFFFF0000u : 0xFF000000u | (g << 16) | (g << 8) | g;
        }
    }
    cairo_surface_mark_dirty(d.diff.get());
    // The share is of the compared pixels only, so ignoring more makes each remaining difference
    // weigh more. With everything ignored it is 0, which counts as a match.
    d.differingShare = compared ? static_cast<double>(differing) / compared : 0.0;
    return d;
}

void expectScreenshotMatches(const std::filesystem::path& actual,
                             const std::filesystem::path& reference, const ScreenshotCheck& check,
                             const std::filesystem::path& artefacts) {
    SurfacePtr shot = readPng(actual);
    ASSERT_TRUE(shot) << "no screenshot " << actual;
    if (updatingReferences()) {
        std::filesystem::create_directories(reference.parent_path());
        // Stored at the small size, which later makes compareScreenshot shrink each new screenshot
        // to the same size before comparing.
        SurfacePtr small =
            downscale(shot.get(), kScreenshotReferenceWidth, kScreenshotReferenceHeight);
        ASSERT_EQ(cairo_surface_write_to_png(small.get(), reference.c_str()), CAIRO_STATUS_SUCCESS);
        return;
    }
    SurfacePtr expected = readPng(reference);
    ASSERT_TRUE(expected) << "missing reference " << reference
                          << " (WORDSKY_UPDATE_REFERENCES=1 writes it)";
    const ScreenshotDifference d = compareScreenshot(shot.get(), expected.get(), check);
    // A share equal to the limit passes. A reference of 180 x 320 has 57600 pixels, so with
    // nothing ignored a limit of 0.01 allows 576 of them to differ.
    if (d.readable && d.differingShare <= check.maxDifferingShare) return;
    // Named after the screenshot: several may share one reference.
    const std::string name = actual.stem().string();
    std::filesystem::create_directories(artefacts);
    std::filesystem::copy_file(actual, artefacts / (name + "-actual.png"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(reference, artefacts / (name + "-expected.png"),
                               std::filesystem::copy_options::overwrite_existing);
    // There is no difference picture when the comparison stopped before making one.
    if (d.diff)
        cairo_surface_write_to_png(d.diff.get(), (artefacts / (name + "-diff.png")).c_str());
    ADD_FAILURE() << name << " differs from its reference " << reference.filename() << ": "
                  << d.differingShare * 100 << "% of the pixels (at most "
                  << check.maxDifferingShare * 100
                  << "%); the screenshot, the reference and the difference are in " << artefacts;
}

// Both surfaces must be valid, as they are used without a null check. Nothing is scaled: pictures
// of different size return at once with sameSize false and a share of 1.0.
ImageDifference compareFrames(cairo_surface_t* actual, cairo_surface_t* expected) {
    ImageDifference d;
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    if (w != cairo_image_surface_get_width(expected) ||
        h != cairo_image_surface_get_height(expected))
        return d;
    d.sameSize = true;
    cairo_surface_flush(actual);
    cairo_surface_flush(expected);
    const auto* a = cairo_image_surface_get_data(actual);
    const auto* e = cairo_image_surface_get_data(expected);
    // Each surface keeps its own stride, since equal widths do not guarantee equal row padding.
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
                    // Leaves the channel loop so that a pixel off in several channels counts once.
                    break;
                }
            }
        }
    }
    // Multiplied as doubles, so the pixel count cannot overflow an int and the division keeps its
    // fraction.
    d.differingShare = static_cast<double>(differing) / (static_cast<double>(w) * h);
    return d;
}

void expectFrameMatches(HeadlessRenderer& renderer, World& world,
                        const std::filesystem::path& reference) {
    if (updatingReferences()) {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_TRUE(renderer.screenshot(world, reference));
        // Ends the test as skipped, so a run that only wrote references does not show up as a
        // passed comparison.
        GTEST_SKIP() << "reference written: " << reference;
    }
    // Cairo returns a surface in an error state rather than null when the file cannot be read, so
    // the status is what must be checked.
    cairo_surface_t* expected = cairo_image_surface_create_from_png(reference.c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS)
        << "missing reference " << reference;
    const ImageDifference d = compareFrames(renderer.frame(), expected);
    // This function owns the loaded reference and releases it once the result is held in plain
    // numbers; the renderer's frame is not released here.
    cairo_surface_destroy(expected);
    // The size is tested on its own so that the message can tell a wrong size from wrong pixels.
    if (!d.sameSize || d.differingShare > kMaxDifferingShare) {
        const auto actual =
            std::filesystem::path(WORDSKY_BINARY_DIR) / "render-actual" / reference.filename();
        std::filesystem::create_directories(actual.parent_path());
        renderer.screenshot(world, actual);
        ADD_FAILURE() << reference.filename() << " differs from its reference (size match "
                      << d.sameSize << ", " << d.differingShare * 100
                      << "% of pixels); the frame is in " << actual;
    }
}

}  // namespace wordsky::harness
