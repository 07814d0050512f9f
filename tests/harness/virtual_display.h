// An X server of the test's own, for tests that open real windows.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace wordsky::harness {

/// True when `program` is an executable in one of the folders of PATH.
bool onPath(const std::string& program);

/// Starts `args` (looked up on PATH) with every descriptor above 2 closed but `keepFd`;
/// the process id, or -1.
pid_t spawnProgram(const std::vector<std::string>& args, int keepFd = -1);

/// Xvfb on a free display, which it picks itself and tells through a pipe, so that tests
/// running at once never race for a display number. Stopped when destroyed.
class VirtualDisplay {
  public:
    /// A screen of `width` x `height` pixels at 24 bits.
    explicit VirtualDisplay(int width = 800, int height = 1000);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// ":N", or empty when Xvfb did not start.
    const std::string& name() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace wordsky::harness
