#pragma once

#include <filesystem>
#include <string>

namespace wordsky::sdk {

/// The analytics SDK: plain named events without parameters.
class Analytics {
  public:
    virtual ~Analytics() = default;
    virtual void logEvent(const std::string& name) = 0;
};

/// The desktop analytics: each event is one JSON line, {"time": "<UTC ISO 8601>", "event":
/// name}, appended to a local log file and flushed at once, so that a crash loses nothing
/// already logged. A file that cannot be written is reported once; the events are then lost,
/// as they would be without network.
class DesktopAnalytics final : public Analytics {
  public:
    explicit DesktopAnalytics(std::filesystem::path file) : file_(std::move(file)) {}
    void logEvent(const std::string& name) override;
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    bool failureReported_ = false;
};

}  // namespace wordsky::sdk
