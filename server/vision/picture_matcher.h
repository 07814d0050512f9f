#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace wordsky::server {

/// A picture shrunk to a tiny colour grid, the unit of comparison of the matcher.
struct Thumbnail {
    static constexpr int kSide = 16;  ///< grid cells per side
    /// Red, green and blue per cell (row by row), each 0 to 1, transparency composited on white.
    std::array<float, kSide * kSide * 3> cells{};
};

/// One recognised word: its id and how far its picture lies from the photo.
struct PictureMatch {
    int wordId = 0;
    float distance = 0;  ///< root mean square colour difference per cell, 0 (same) to 1
};

/// A small, honest recogniser: it knows only the game's own word pictures and names the ones
/// whose 16 × 16 colour grids lie nearest to the photo's. It recognises a photo of a word
/// picture (from a screen or a print) and otherwise offers the closest-looking words.
class PictureMatcher {
  public:
    /// Decodes a PNG or JPEG file held in `bytes` into a thumbnail; nullopt when it is neither or
    /// is corrupt. Pictures larger than 8192 pixels on a side are refused.
    static std::optional<Thumbnail> thumbnailOf(std::string_view bytes);

    /// Adds the picture of `wordId`.
    void add(int wordId, const Thumbnail& thumbnail);

    /// Up to `count` words, nearest first (ties by word id).
    std::vector<PictureMatch> nearest(const Thumbnail& photo, std::size_t count) const;

    std::size_t size() const { return pictures_.size(); }

  private:
    std::vector<std::pair<int, Thumbnail>> pictures_;
};

}  // namespace wordsky::server
