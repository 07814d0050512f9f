#include "vision/vision_capture.h"

#include <algorithm>
#include <cmath>

namespace wordsky::vision {

CaptureRect captureRect(int width, int height) {
    CaptureRect r;
    r.left = std::min(60, std::max(0, width));
    r.right = std::clamp(static_cast<int>(std::ceil(width / 1.5)), r.left, std::max(0, width));
    r.bottom = std::min(45, std::max(0, height));
    r.top = std::clamp(static_cast<int>(std::ceil(height / 1.102)), r.bottom, std::max(0, height));
    return r;
}

Picture capturePhoto(const Picture& camera) {
    const CaptureRect r = captureRect(camera.width, camera.height);
    // Row b from the bottom is row height - 1 - b from the top.
    return camera.cropped(r.left, camera.height - r.top, r.right, camera.height - r.bottom);
}

}  // namespace wordsky::vision
