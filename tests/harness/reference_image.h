#pragma once

#include <filesystem>
#include <string>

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

}  // namespace wordsky::harness
