#pragma once

#include <string>

#include "engine/picture.h"

namespace wordsky::vision {

/// The part of a camera picture a photo keeps: columns [left, right) and rows [bottom, top)
/// counted from the bottom row, as the camera's texture numbers them.
struct CaptureRect {
    int left = 0;
    int right = 0;
    int bottom = 0;
    int top = 0;
    int width() const { return right - left; }
    int height() const { return top - bottom; }
};

/// The photo's part of a `width` × `height` camera picture: columns 60 to ceil(width / 1.5)
/// and rows 45 to ceil(height / 1.102), each clamped to the picture.
CaptureRect captureRect(int width, int height);

/// The photo of `camera`: its captureRect, the rows from the bottom turned into the picture's
/// rows from the top. Empty when the rectangle holds no pixel (a camera picture of at most
/// 60 × 45 pixels).
Picture capturePhoto(const Picture& camera);

/// JPEG quality of an uploaded photo.
constexpr int kPhotoJpegQuality = 75;

}  // namespace wordsky::vision
