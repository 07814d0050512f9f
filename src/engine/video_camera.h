#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/picture.h"

namespace wordsky {

/// One camera of the device. Once playing it delivers live pictures; `picture()` gives the
/// newest. Main thread only; a camera that captures on a thread of its own hands its pictures
/// over without blocking the caller.
class VideoCamera {
  public:
    virtual ~VideoCamera() = default;
    /// Starts the pictures, asking for `width` × `height` pixels at `fps` frames per second;
    /// the camera gives the nearest it can (the pictures tell what it gave). False when it
    /// cannot start.
    virtual bool play(int width, int height, int fps) = 0;
    /// Stops the pictures; the last one stays readable.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    /// The newest picture, null until the first one has arrived. Never blocks.
    virtual std::shared_ptr<const Picture> picture() = 0;
    /// What the device calls the camera, e.g. "/dev/video0 (HD Webcam)".
    virtual std::string name() const = 0;
};

/// The cameras a device has.
class CameraDevices {
  public:
    virtual ~CameraDevices() = default;
    /// The cameras' names, the first camera first; empty when the device has none.
    virtual std::vector<std::string> names() const = 0;
    /// Opens camera `index` (0 is the first); null when there is no such camera or it cannot
    /// be opened.
    virtual std::unique_ptr<VideoCamera> open(std::size_t index) = 0;
};

/// A device without a camera.
class NoCameras final : public CameraDevices {
  public:
    std::vector<std::string> names() const override { return {}; }
    std::unique_ptr<VideoCamera> open(std::size_t) override { return nullptr; }
};

}  // namespace wordsky
