#pragma once

#include <cstdint>

namespace wordsky {

/// Game time. Scaled time follows `timeScale` (0 stops it); unscaled time is real frame time.
class Clock {
  public:
    /// Fixed step of physics and `fixedUpdate`, in seconds of scaled time.
    static constexpr double kFixedDelta = 0.02;

    double timeScale() const { return timeScale_; }
    /// Sets the time scale; negative values are clamped to 0.
    void setTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }

    /// Scaled seconds since the world started.
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    /// Scaled length of the current frame, in seconds.
    double deltaTime() const { return deltaTime_; }
    double unscaledDeltaTime() const { return unscaledDelta_; }
    std::uint64_t frameCount() const { return frameCount_; }

    /// Starts a frame that lasted `realSeconds`; returns the number of fixed steps now due.
    int beginFrame(double realSeconds);

  private:
    double timeScale_ = 1.0;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double deltaTime_ = 0.0;
    double unscaledDelta_ = 0.0;
    double fixedAccumulator_ = 0.0;
    std::uint64_t frameCount_ = 0;
};

}  // namespace wordsky
