#include "engine/clock.h"

#include <algorithm>

namespace wordsky {

int Clock::beginFrame(double realSeconds) {
    // A long stall (debugger, window drag) must not replay seconds of physics in one frame.
    const double real = std::clamp(realSeconds, 0.0, 0.25);
    unscaledDelta_ = real;
    unscaledTime_ += real;
    deltaTime_ = real * timeScale_;
    time_ += deltaTime_;
    ++frameCount_;
    fixedAccumulator_ += deltaTime_;
    int steps = 0;
    // The small epsilon keeps 0.02 s frames from drifting to zero steps by rounding.
    while (fixedAccumulator_ + 1e-9 >= kFixedDelta) {
        fixedAccumulator_ -= kFixedDelta;
        ++steps;
    }
    return steps;
}

}  // namespace wordsky
