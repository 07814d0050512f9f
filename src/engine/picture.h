#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky {

/// A picture made at run time (a camera frame, a photo, a decoded file): 8-bit RGBA pixels
/// with straight alpha, row by row from the top left. Shared as `shared_ptr<const Picture>`
/// so that a renderer may keep the one it drew; a new frame is a new object, never an edit.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  ///< width * height * 4 bytes

    Picture() = default;
    /// A picture of `width` × `height` pixels, all of `rgba` (0xRRGGBBAA).
    Picture(int width, int height, std::uint32_t rgba = 0x000000FF);

    bool empty() const { return width <= 0 || height <= 0; }
    /// The pixel at column `x`, row `y` from the top, as 0xRRGGBBAA; 0 outside.
    std::uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t rgba);
    /// The pixels of columns [x0, x1) and rows [y0, y1) (rows from the top), clamped to the
    /// picture; empty when nothing is left.
    Picture cropped(int x0, int y0, int x1, int y1) const;
};

/// Largest side a decoded picture may declare, in pixels: a file that claims more is refused
/// before any pixel memory is taken for it.
constexpr int kMaxDecodedPictureSide = 8192;

/// Encodes `picture` as a baseline JPEG of `quality` (1 to 100); "" when it cannot.
std::string encodeJpeg(const Picture& picture, int quality);
/// Decodes the PNG or JPEG file held in `bytes`; nullopt when it is neither, is damaged or
/// declares more than kMaxDecodedPictureSide pixels a side.
std::optional<Picture> decodePictureBytes(std::string_view bytes);
/// Reads and decodes the PNG or JPEG file `file`, as decodePictureBytes.
std::optional<Picture> loadPicture(const std::filesystem::path& file);
/// Writes `picture` as a PNG file; false (and a log line) when it cannot.
bool savePng(const Picture& picture, const std::filesystem::path& file);

}  // namespace wordsky
