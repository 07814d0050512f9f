#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "server/vision/picture_features.h"
#include "server/vision/thumbnail.h"

namespace wordsky::server {

/// One recognised word: its id and how far its picture lies from the photo.
struct PictureMatch {
    int wordId = 0;
    float distance = 0;  ///< see PictureFeatures::distance: 0 the same, about 1 unrelated
};

/// Largest picture side accepted, in pixels, as the file declares it.
constexpr int kMaxPictureSide = 8192;
/// A JPEG is decoded scaled down while both its sides stay at least this many pixels.
constexpr int kMinDecodedSide = 128;

/// The size at which a JPEG of `width` × `height` pixels is decoded: the codec's smallest scale
/// (down to 1/8, chosen while the file is decoded, not after) that keeps both sides at least
/// kMinDecodedSide. An 8192 × 8192 photo is decoded as 1024 × 1024, so no accepted JPEG holds
/// much more than a million pixels; a picture already small keeps its size.
std::pair<int, int> jpegDecodeSize(int width, int height);

/// A small, honest recogniser: it knows only the game's own word pictures and names the ones
/// whose features (see PictureFeatures) lie nearest to the photo's. It recognises a photo of a
/// word picture (from a screen or a print) and otherwise offers the closest-looking words.
/// Immutable once filled, so any thread may call nearest().
class PictureMatcher {
  public:
    /// Decodes a PNG or JPEG file held in `bytes` into a thumbnail; nullopt when it is neither,
    /// is corrupt or declares more than kMaxPictureSide pixels on a side. A JPEG is decoded at
    /// jpegDecodeSize; a PNG is read row by row into the grid, so only one row is ever held.
    /// Safe on any thread.
    static std::optional<Thumbnail> thumbnailOf(std::string_view bytes);

    /// Adds the picture of `wordId`: its features as it is, and as a photo cut closer round it
    /// or turned a little would show it.
    void add(int wordId, const Thumbnail& picture);

    /// Up to `count` words, nearest first (ties by word id).
    std::vector<PictureMatch> nearest(const Thumbnail& photo, std::size_t count) const;

    /// Word pictures known.
    std::size_t size() const { return words_; }

  private:
    std::vector<std::pair<int, PictureFeatures>> pictures_;  ///< several views per word
    std::size_t words_ = 0;
};

}  // namespace wordsky::server
