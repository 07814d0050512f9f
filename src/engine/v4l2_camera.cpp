/*
 * Lists video capture devices and reads live RGB frames from one of them. play() settles the
 * format with the driver and starts a thread, which waits for frames, converts them to RGBA and
 * publishes the newest as a shared pointer. The mutex guards that pointer, while the atomic
 * playing_ flag both asks the thread to end and tells callers that it has ended. The thread owns
 * the file descriptor once it has started.
 */
#include "engine/v4l2_camera.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/log.h"
#include "engine/resources.h"

namespace wordsky {
namespace {

// A signal can interrupt the call before it has done anything, so EINTR means ask again; other
// errors go back to the caller.
int ioctlRetry(int fd, unsigned long request, void* arg) {
    int r = 0;
    do {
        r = v4l2_ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

/// The card name of a capture device, or "" when `path` is none.
std::string captureCardName(const std::filesystem::path& path) {
    const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return "";
    v4l2_capability caps{};
    std::string name;
    if (ioctlRetry(fd, VIDIOC_QUERYCAP, &caps) == 0) {
        // One physical device can have several nodes. `capabilities` covers the whole device and
        // `device_caps` just the opened node, so the latter is preferred when the driver fills it
        // in.
        const std::uint32_t what =
            (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        if (what & V4L2_CAP_VIDEO_CAPTURE) {
            name = reinterpret_cast<const char*>(caps.card);
            if (name.empty()) name = "camera";
        }
    }
    v4l2_close(fd);
    return name;
}

}  // namespace

V4l2Camera::V4l2Camera(std::filesystem::path device, std::string name)
    : device_(std::move(device)), name_(std::move(name)) {}

V4l2Camera::~V4l2Camera() {
    stop();
}

bool V4l2Camera::play(int width, int height, int fps) {
    if (playing_) return true;
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (thread_.joinable()) thread_.join();  // a capture that ended by itself
    const int fd = v4l2_open(device_.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        log().warn("camera: {} cannot be opened: {}", device_.string(), std::strerror(errno));
        return false;
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Clamped before the cast, since a negative size would become a huge unsigned one.
    format.fmt.pix.width = static_cast<std::uint32_t>(std::max(1, width));
    format.fmt.pix.height = static_cast<std::uint32_t>(std::max(1, height));
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // The driver may succeed yet change the format or size, so the values it wrote back are
    // checked too.
    if (ioctlRetry(fd, VIDIOC_S_FMT, &format) != 0 ||
        format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24 || format.fmt.pix.width == 0 ||
        format.fmt.pix.height == 0 || format.fmt.pix.width > kMaxDecodedPictureSide ||
        format.fmt.pix.height > kMaxDecodedPictureSide) {
        log().warn("camera: {} gives no RGB pictures", device_.string());
        v4l2_close(fd);
        return false;
    }
    v4l2_streamparm rate{};
    rate.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // This is the time per frame, the inverse of the rate: 30 fps becomes 1/30 second.
    rate.parm.capture.timeperframe = {1, static_cast<std::uint32_t>(std::max(1, fps))};
    ioctlRetry(fd, VIDIOC_S_PARM, &rate);  // a camera without frame rates keeps its own

    const int w = static_cast<int>(format.fmt.pix.width);
    const int h = static_cast<int>(format.fmt.pix.height);
    // Rows may be padded: at width 642 the pixels take 1926 bytes, but a reported 1928 wins. A
    // reported 0 falls back to 1926.
    const std::size_t stride = std::max<std::size_t>(format.fmt.pix.bytesperline, w * 3u);
    log().info("camera: {} gives {}x{} (asked {}x{} at {} fps)", name_, w, h, width, height, fps);
    // Set before the thread starts, because capture() leaves its loop as soon as it sees false.
    playing_ = true;
    thread_ = std::thread([this, fd, w, h, stride] {
        capture(fd, w, h, stride * static_cast<std::size_t>(h));
        v4l2_close(fd);
    });
    return true;
}

void V4l2Camera::stop() {
    playing_ = false;
    // select() wakes at least every 100 ms, so the wait is short. Afterwards no new picture
    // arrives, but latest_ stays.
    if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const Picture> V4l2Camera::picture() {
    std::lock_guard lock(mutex_);
    // The caller shares ownership, so its picture outlives the arrival of a newer one.
    return latest_;
}

void V4l2Camera::capture(int fd, int width, int height, std::size_t frameBytes) {
    std::vector<std::uint8_t> frame(frameBytes);
    // Divides exactly, as play() passes stride times height.
    const std::size_t stride = frameBytes / static_cast<std::size_t>(height);
    while (playing_) {
        // select() overwrites the set and may change the timeout, so both are rebuilt on every
        // pass.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(fd, &ready);
        timeval wait{0, 100000};  // wakes now and then to notice stop()
        const int r = select(fd + 1, &ready, nullptr, nullptr, &wait);
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        const ssize_t got = v4l2_read(fd, frame.data(), frame.size());
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            log().warn("camera: {} stopped: {}", name_, std::strerror(errno));
            break;
        }
        // Drops incomplete frames: at 640x480 anything under 921600 bytes is skipped and the
        // previous picture stays.
        if (static_cast<std::size_t>(got) < static_cast<std::size_t>(width) * 3 * height) continue;
        // A fresh picture per frame, since callers may still hold the last one.
        auto picture = std::make_shared<Picture>(width, height);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* src = frame.data() + static_cast<std::size_t>(y) * stride;
            std::uint8_t* dst = &picture->rgba[static_cast<std::size_t>(y) * width * 4];
            for (int x = 0; x < width; ++x, src += 3, dst += 4) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;
            }
        }
        // Taken after the conversion, so picture() waits for no more than a pointer swap.
        std::lock_guard lock(mutex_);
        latest_ = std::move(picture);
    }
    // Also reached after an error, so isPlaying() turns false and play() can start again.
    playing_ = false;
}

V4l2Cameras::V4l2Cameras(const std::filesystem::path& folder) {
    std::vector<std::pair<int, std::filesystem::path>> found;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        // Accepts "video" plus one to four digits: "video12" passes, "video" and "video12345" do
        // not. The limit also keeps std::stoi in range.
        if (file.rfind("video", 0) != 0 || file.size() == 5 || file.size() > 9 ||
            !std::all_of(file.begin() + 5, file.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        found.emplace_back(std::stoi(file.substr(5)), entry.path());
    }
    // Sorts by number, so video2 comes before video10, which a sort by name would reverse.
    std::sort(found.begin(), found.end());
    for (const auto& [number, path] : found) {
        const std::string card = captureCardName(path);
        if (!card.empty()) devices_.push_back({path, path.string() + " (" + card + ")"});
    }
}

std::vector<std::string> V4l2Cameras::names() const {
    std::vector<std::string> out;
    for (const auto& d : devices_) out.push_back(d.name);
    return out;
}

std::unique_ptr<VideoCamera> V4l2Cameras::open(std::size_t index) {
    if (index >= devices_.size()) return nullptr;
    // The device itself is not opened until play(), so a non-null result does not prove that it
    // works.
    return std::make_unique<V4l2Camera>(devices_[index].path, devices_[index].name);
}

}  // namespace wordsky
