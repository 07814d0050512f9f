#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/video_camera.h"

namespace wordsky {

/// A webcam through Video4Linux2, with libv4l2 converting whatever the device sends to RGB.
/// A thread of its own reads the frames and turns them into pictures, so the main thread only
/// ever takes the newest one.
class V4l2Camera final : public VideoCamera {
  public:
    V4l2Camera(std::filesystem::path device, std::string name);
    ~V4l2Camera() override;

    /// Opens the device and asks for `width` × `height` RGB frames at `fps`; the size the
    /// device agrees to is used. False (and a log line) when it cannot be opened or set up.
    bool play(int width, int height, int fps) override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    std::shared_ptr<const Picture> picture() override;
    std::string name() const override { return name_; }

  private:
    void capture(int fd, int width, int height, std::size_t frameBytes);

    std::filesystem::path device_;
    std::string name_;
    std::atomic<bool> playing_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::shared_ptr<const Picture> latest_;
};

/// The video capture devices of the machine ("/dev/video0" ... in number order).
class V4l2Cameras final : public CameraDevices {
  public:
    /// Lists the capture devices under `folder` (normally "/dev").
    explicit V4l2Cameras(const std::filesystem::path& folder = "/dev");
    std::vector<std::string> names() const override;
    std::unique_ptr<VideoCamera> open(std::size_t index) override;

  private:
    struct Device {
        std::filesystem::path path;
        std::string name;
    };
    std::vector<Device> devices_;
};

}  // namespace wordsky
