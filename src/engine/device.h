#pragma once

#include <filesystem>
#include <string>

namespace wordsky {

/// Facts about the machine the game runs on, and the requests the game makes of it.
class Device {
  public:
    /// `dataFolder` keeps the unique id across runs; `language` is the device's language tag,
    /// e.g. "tr_TR.UTF-8" or "de" (from the environment's locale when empty); `cacheFolder` is
    /// where temporary files go ("$XDG_CACHE_HOME/wordsky" when empty).
    Device(std::filesystem::path dataFolder, std::string language = "",
           std::filesystem::path cacheFolder = {});

    const std::string& language() const { return language_; }
    void setLanguage(std::string language) { language_ = std::move(language); }
    /// A random id made on the first run and kept in the data folder.
    const std::string& uniqueId() const { return uniqueId_; }
    std::string applicationVersion() const { return WORDSKY_VERSION; }
    /// The folder for temporary files, created on demand.
    std::filesystem::path cacheFolder() const;
    const std::filesystem::path& dataFolder() const { return dataFolder_; }

    /// Screen sleep: -1 never sleeps, -2 follows the system setting.
    int sleepTimeout() const { return sleepTimeout_; }
    void setSleepTimeout(int value) { sleepTimeout_ = value; }
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

  private:
    std::filesystem::path dataFolder_;
    std::filesystem::path cacheFolder_;
    std::string language_;
    std::string uniqueId_;
    int sleepTimeout_ = -2;
    int targetFrameRate_ = 60;
    bool quitRequested_ = false;
};

}  // namespace wordsky
