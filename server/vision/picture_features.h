#pragma once

#include <array>

#include "server/vision/thumbnail.h"

namespace wordsky::server {

/// What the matcher compares of a picture, measured on the object it shows rather than on the
/// whole frame, so that a photo still matches when it is cropped, scaled, turned a little,
/// darker or lighter, or the object lies on another background:
/// - the object is told from its background by its transparency (a word picture), or else by
///   how far each cell lies from the colour around the frame's edge (a photo);
/// - the features are taken over the square round the object's extent, at the object's scale;
/// - colours are brightness-free: chromaticity (each channel's share of the sum) and
///   lightness relative to the object's mean.
struct PictureFeatures {
    static constexpr int kShapeSide = 16;  ///< the outline grid
    static constexpr int kLayoutSide = 8;  ///< the colour layout grid
    static constexpr int kHues = 12;
    static constexpr int kColourBins = kHues * 2 + 3;  ///< two saturations per hue, three greys

    /// How much of each cell of the square round the object is object, 0 to 1.
    std::array<float, kShapeSide * kShapeSide> shape{};
    /// Per layout cell: red and green chromaticity and relative lightness of its object part.
    std::array<float, kLayoutSide * kLayoutSide * 3> layout{};
    /// Per layout cell: how much of it is object, 0 to 1.
    std::array<float, kLayoutSide * kLayoutSide> layoutWeight{};
    /// The object's colours: a histogram of hue and saturation, and three greys, summing to 1.
    std::array<float, kColourBins> colours{};

    /// The features of `picture`; `zoom` above 1 takes them over a square that much smaller
    /// round the object's centre (the view of a photo cut closer round it), `turnDegrees`
    /// turns the object first (counter-clockwise).
    static PictureFeatures of(const Thumbnail& picture, float zoom = 1.0f,
                              float turnDegrees = 0.0f);

    /// How far two pictures' features lie apart: about 0 for the same picture, about 1 for
    /// unrelated ones.
    static float distance(const PictureFeatures& a, const PictureFeatures& b);
};

}  // namespace wordsky::server
