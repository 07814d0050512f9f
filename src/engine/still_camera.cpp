/*
 * Serves picture files as if they were video from a camera. A frame is the background colour with
 * one picture fitted into a rectangle of it; it is composed when play sets the size or the shown
 * picture changes, and handed out again until then. There is no timer or thread: the slideshow
 * moves on only when a caller asks for the current frame and enough time has passed. Until a size
 * is set there is no frame to return.
 */
#include "engine/still_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/resources.h"

namespace wordsky {

std::vector<std::filesystem::path> stillPicturesIn(const std::filesystem::path& folder) {
    std::error_code ec;
    // A path to a single file is taken whatever its extension; the filter below applies to
    // folders. A folder that cannot be opened gives an empty list, because the error goes into ec
    // instead of being thrown.
    if (std::filesystem::is_regular_file(folder, ec)) return {folder};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        // Lower-casing lets .JPG match. The unsigned char parameter matters, as tolower is
        // undefined for negative values.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file(ec) && (ext == ".png" || ext == ".jpg" || ext == ".jpeg"))
            files.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting is what fixes the sequence of the slideshow.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return naturalLess(a.filename().string(), b.filename().string());
    });
    return files;
}

void drawPictureInto(Picture& target, const Picture& picture, int x0, int y0, int x1, int y1) {
    if (picture.empty() || x1 <= x0 || y1 <= y0) return;
    // The smaller ratio fits the whole picture in and keeps its shape. A 400 x 200 picture in a
    // 100 x 100 box gets min(0.25, 0.5) = 0.25, so it is drawn 100 x 50 with 25 free rows above
    // and below.
    const double scale =
        std::min(double(x1 - x0) / picture.width, double(y1 - y0) / picture.height);
    const double w = picture.width * scale;
    const double h = picture.height * scale;
    const double left = x0 + (x1 - x0 - w) / 2;
    const double top = y0 + (y1 - y0 - h) / 2;
    // The box may reach outside the target, so the loops are limited to pixels that exist.
    const int fromX = std::max(0, int(std::floor(left)));
    const int toX = std::min(target.width, int(std::ceil(left + w)));
    const int fromY = std::max(0, int(std::floor(top)));
    const int toY = std::min(target.height, int(std::ceil(top + h)));
    auto sample = [&](int x, int y, int channel) -> double {
        // Interpolation asks for neighbours one step past the border; clamping repeats the edge
        // pixel instead of reading outside the data.
        x = std::clamp(x, 0, picture.width - 1);
        y = std::clamp(y, 0, picture.height - 1);
        return picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4 + channel];
    };
    for (int y = fromY; y < toY; ++y) {
        // Maps pixel centre to pixel centre. At scale 2 with top 0, row 0 gives 0.5 / 2 - 0.5 =
        // -0.25, hence iy = -1 and fy = 0.75.
        const double sy = (y + 0.5 - top) / scale - 0.5;
        const int iy = int(std::floor(sy));
        const double fy = sy - iy;
        for (int x = fromX; x < toX; ++x) {
            const double sx = (x + 0.5 - left) / scale - 0.5;
            const int ix = int(std::floor(sx));
            const double fx = sx - ix;
            // Rounding the range outwards can include pixels whose centres lie outside the
            // picture; those keep the target's colour.
            if (sx < -0.5 || sy < -0.5 || sx > picture.width - 0.5 || sy > picture.height - 0.5)
                continue;
            double c[4];
            for (int k = 0; k < 4; ++k) {
                // Colours weighted by alpha, so transparent pixels lend no colour to the edge.
                auto at = [&](int px, int py) {
                    const double a = sample(px, py, 3) / 255.0;
                    return k == 3 ? a : sample(px, py, k) * a;
                };
                c[k] = (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
                       (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
            }
            const double alpha = c[3];
            // Leaves the target untouched under full transparency and avoids dividing by zero
            // below.
            if (alpha <= 0) continue;
            std::uint8_t* p = &target.rgba[(static_cast<std::size_t>(y) * target.width + x) * 4];
            for (int k = 0; k < 3; ++k) {
                // Undoes the alpha weighting before blending. White at alpha 0.5 has c = 127.5 and
                // over = 255; on black that blends to 127.5, stored as 128.
                const double over = c[k] / alpha;
                p[k] = static_cast<std::uint8_t>(
                    std::clamp(std::lround(over * alpha + p[k] * (1 - alpha)), 0L, 255L));
            }
            p[3] = 255;
        }
    }
}

StillPictureCamera::StillPictureCamera(StillCameraScene scene, Clock clock)
    : scene_(std::move(scene)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

// The third argument, unnamed here, has no effect. Playing again restarts the display time but
// keeps the current picture.
bool StillPictureCamera::play(int width, int height, int) {
    width_ = std::clamp(width, 1, kMaxDecodedPictureSide);
    height_ = std::clamp(height, 1, kMaxDecodedPictureSide);
    playing_ = true;
    shownAt_ = clock_();
    frame_ = compose(current_);
    return true;
}

std::string StillPictureCamera::name() const {
    if (scene_.pictures.empty()) return "still pictures (none)";
    if (scene_.pictures.size() == 1) return "still picture " + scene_.pictures[0].string();
    return "still pictures of " + scene_.pictures[0].parent_path().string();
}

void StillPictureCamera::showPicture(std::size_t index) {
    if (scene_.pictures.empty()) return;
    // Wraps round, so current_ + 1 after the last picture leads back to the first.
    current_ = index % scene_.pictures.size();
    shownAt_ = clock_();
    // Without a size only the choice is remembered; play composes it later.
    if (width_ > 0) frame_ = compose(current_);
}

std::shared_ptr<const Picture> StillPictureCamera::picture() {
    if (width_ <= 0) return nullptr;
    if (playing_ && scene_.pictures.size() > 1 && scene_.secondsPerPicture > 0) {
        const double shown = std::chrono::duration<double>(clock_() - shownAt_).count();
        // A call advances by one picture at most, however long the gap was, since showPicture
        // restarts the time. Callers still holding the previous frame keep it unchanged, because a
        // new one is made each time.
        if (shown >= scene_.secondsPerPicture) showPicture(current_ + 1);
    }
    return frame_;
}

std::shared_ptr<const Picture> StillPictureCamera::compose(std::size_t index) const {
    auto frame = std::make_shared<Picture>(width_, height_, scene_.background);
    if (index < scene_.pictures.size()) {
        const auto picture = loadPicture(scene_.pictures[index]);
        // An unreadable file leaves the plain background, so the caller still gets a frame.
        if (!picture) {
            warnOnce("still-camera:" + scene_.pictures[index].string(),
                     "still camera: " + scene_.pictures[index].string() + " cannot be read");
        } else {
            // The rectangle is stored as fractions of the frame: left = 0.25 at width 640 starts
            // at pixel 160.
            drawPictureInto(*frame, *picture, int(std::lround(scene_.left * width_)),
                            int(std::lround(scene_.top * height_)),
                            int(std::lround(scene_.right * width_)),
                            int(std::lround(scene_.bottom * height_)));
        }
    }
    return frame;
}

std::vector<std::string> StillPictureCameras::names() const {
    // A temporary camera supplies the name; it is never played, so no picture is loaded.
    return {StillPictureCamera(scene_).name()};
}

std::unique_ptr<VideoCamera> StillPictureCameras::open(std::size_t index) {
    // There is just one camera to open, at index 0, matching the single entry of names().
    if (index != 0) return nullptr;
    return std::make_unique<StillPictureCamera>(scene_);
}

}  // namespace wordsky
