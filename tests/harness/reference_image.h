#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/cairo_surface.h"
#include "engine/render/headless_renderer.h"

namespace wordsky::harness {

/// The share of differing pixels a frame may have and still match its reference.
inline constexpr double kMaxDifferingShare = 0.004;

/// How far a drawn frame is from a reference picture.
struct ImageDifference {
    bool sameSize = false;
    double differingShare = 1.0;  ///< share of pixels off by more than the channel tolerance
};

/// Compares two PNG-compatible image surfaces pixel by pixel with a per-channel tolerance
/// that absorbs anti-aliasing and rasterizer drift, not a wrong glyph or a mirrored word.
ImageDifference compareFrames(cairo_surface_t* actual, cairo_surface_t* expected);

/// Checks the renderer's last frame against the PNG `reference`. With
/// WORDSKY_UPDATE_REFERENCES=1 it rewrites the reference instead (look at it before
/// committing). On a mismatch the frame is written next to the build for inspection.
void expectFrameMatches(HeadlessRenderer& renderer, World& world,
                        const std::filesystem::path& reference);

/// A part of the 1080 x 1920 canvas (origin top left, y down) whose pixels a screenshot
/// check leaves out: what differs from run to run by design (random words, flying pictures,
/// a clock).
struct CanvasArea {
    int x = 0, y = 0, width = 0, height = 0;
};

/// How closely a window screenshot must match its reference.
struct ScreenshotCheck {
    std::vector<CanvasArea> ignore;
    /// The share of the compared pixels (at the reference's size) that may differ.
    double maxDifferingShare = 0.01;
};

/// The size of a window screenshot's reference: a third of the 540 x 960 window, enough to
/// show a misplaced panel, a missing button or a wrong colour while staying small.
inline constexpr int kScreenshotReferenceWidth = 180;
inline constexpr int kScreenshotReferenceHeight = 320;

/// `picture` scaled to `width` x `height` by averaging the pixels each target pixel covers.
SurfacePtr downscale(cairo_surface_t* picture, int width, int height);

/// The result of comparing a screenshot with its reference.
struct ScreenshotDifference {
    bool readable = false;        ///< both pictures could be read
    double differingShare = 1.0;  ///< share of the compared pixels that differ
    SurfacePtr diff;              ///< the screenshot, grey, with differing pixels red
};

/// Compares the screenshot `actual` (a canvas of any size) with `reference` after scaling
/// the screenshot down to the reference's size, leaving out `check.ignore`.
ScreenshotDifference compareScreenshot(cairo_surface_t* actual, cairo_surface_t* reference,
                                       const ScreenshotCheck& check);

/// Checks the screenshot PNG `actual` against the reference PNG `reference`. With
/// WORDSKY_UPDATE_REFERENCES=1 it writes the reference (scaled down) instead. On a mismatch
/// the screenshot, the reference and a picture of the difference are kept in `artefacts`
/// as NAME-actual.png, NAME-expected.png and NAME-diff.png, NAME being the screenshot's.
void expectScreenshotMatches(const std::filesystem::path& actual,
                             const std::filesystem::path& reference, const ScreenshotCheck& check,
                             const std::filesystem::path& artefacts);

}  // namespace wordsky::harness
