#include "harness/reference_image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace wordsky::harness {
namespace {

// Anti-aliasing and font rasterizer versions move edges by a little; a wrong glyph, a
// missing line or a mirrored word changes far more pixels than this allows.
constexpr int kChannelTolerance = 40;

}  // namespace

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

void expectFrameMatches(HeadlessRenderer& renderer, World& world,
                        const std::filesystem::path& reference) {
    const char* update = std::getenv("WORDSKY_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_TRUE(renderer.screenshot(world, reference));
        GTEST_SKIP() << "reference written: " << reference;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(reference.c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS)
        << "missing reference " << reference;
    const ImageDifference d = compareFrames(renderer.frame(), expected);
    cairo_surface_destroy(expected);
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
