#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/video_camera.h"

namespace wordsky {

/// Where and how a still-picture camera shows its pictures.
struct StillCameraScene {
    /// The pictures in front of the camera, shown one after the other; a folder given to
    /// stillPicturesIn() becomes its PNG and JPEG files in name order.
    std::vector<std::filesystem::path> pictures;
    /// The plain background behind them, 0xRRGGBBAA.
    std::uint32_t background = 0xF2F2F2FF;
    /// The part of the camera picture a picture fills (keeping its aspect), as fractions of
    /// the width and height from the top left: left, top, right, bottom.
    float left = 0.25f, top = 0.25f, right = 0.75f, bottom = 0.75f;
    /// Seconds of real time each picture stays before the next one comes (with more than one).
    double secondsPerPicture = 4.0;
};

/// The files of `folder` that a still camera can show (PNG and JPEG, in name order); `folder`
/// itself when it is a file.
std::vector<std::filesystem::path> stillPicturesIn(const std::filesystem::path& folder);

/// A camera for machines without one, so that the camera mode works anywhere, tests and
/// scripts included: its "live" picture is a chosen picture (a word picture, say) over a plain
/// background, at the size asked for. With several pictures it moves on to the next one now
/// and then, as a camera pointed at one thing after another.
class StillPictureCamera final : public VideoCamera {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    /// `clock` tells the real time (tests hand in their own).
    explicit StillPictureCamera(StillCameraScene scene, Clock clock = {});

    bool play(int width, int height, int fps) override;
    void stop() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
    /// Null before play(), and with no picture that can be read.
    std::shared_ptr<const Picture> picture() override;
    std::string name() const override;

    /// Shows picture `index` of the scene from now on.
    void showPicture(std::size_t index);

  private:
    std::shared_ptr<const Picture> compose(std::size_t index) const;

    StillCameraScene scene_;
    Clock clock_;
    bool playing_ = false;
    int width_ = 0;
    int height_ = 0;
    std::size_t current_ = 0;
    std::chrono::steady_clock::time_point shownAt_;
    std::shared_ptr<const Picture> frame_;
};

/// A device whose one camera is a StillPictureCamera of `scene`.
class StillPictureCameras final : public CameraDevices {
  public:
    explicit StillPictureCameras(StillCameraScene scene) : scene_(std::move(scene)) {}
    std::vector<std::string> names() const override;
    std::unique_ptr<VideoCamera> open(std::size_t index) override;

  private:
    StillCameraScene scene_;
};

/// Draws `picture` into `target` over [x0, x1) × [y0, y1), scaled to fit that box with its
/// aspect kept and centred, blended by its alpha (bilinear sampling).
void drawPictureInto(Picture& target, const Picture& picture, int x0, int y0, int x1, int y1);

}  // namespace wordsky
