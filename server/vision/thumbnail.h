#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace wordsky::server {

/// A picture shrunk to a small grid of cells, the unit the matcher's features are computed
/// from: its aspect is kept, with at most kMaxSide cells on the longer side (a smaller
/// picture keeps one cell per pixel).
struct Thumbnail {
    static constexpr int kMaxSide = 96;
    int width = 0;  ///< cells
    int height = 0;
    /// Red, green and blue per cell (row by row from the top), each 0 to 1, the mean of the
    /// cell's pixels with transparency composited on white.
    std::vector<float> rgb;
    /// The mean opacity per cell, 0 to 1.
    std::vector<float> alpha;
    /// True when some pixel is not opaque: the picture's outline is then its transparency.
    bool transparent = false;

    float at(int x, int y, int channel) const {
        return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + channel];
    }
};

/// The cells of the thumbnail of a `width` × `height` picture.
std::pair<int, int> thumbnailSize(int width, int height);

}  // namespace wordsky::server
