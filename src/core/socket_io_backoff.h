#pragma once

#include <chrono>

namespace wordsky::core {

/// The wait between failed connect attempts: 50 ms after the first failure, doubling after
/// each further one up to 2 s, back to 50 ms after a success. Without it a server that is
/// down would be hammered by a connect loop that never sleeps.
class ReconnectBackoff {
  public:
    static constexpr std::chrono::milliseconds kFirst{50};
    static constexpr std::chrono::milliseconds kLongest{2000};

    /// The wait after one more failed attempt, in milliseconds.
    std::chrono::milliseconds next() {
        const auto wait = current_;
        current_ = current_ * 2 > kLongest ? kLongest : current_ * 2;
        return wait;
    }
    /// Call after a successful connect.
    void reset() { current_ = kFirst; }

  private:
    std::chrono::milliseconds current_ = kFirst;
};

}  // namespace wordsky::core
