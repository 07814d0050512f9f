#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky::sdk {

/// Opens a web address in the desktop's browser, or a file in the program the desktop opens
/// its kind with.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    /// Hands `url` to the opener; false when it could not be handed over. Never blocks on the
    /// browser.
    virtual bool open(const std::string& url) = 0;
    /// Hands the file `file` to the opener; false when it could not be handed over. Never
    /// blocks on the program that shows it.
    virtual bool openFile(const std::filesystem::path& file) = 0;
};

/// True for an http:// or https:// address with a host and no white space or control
/// characters: the only kind of address the game hands to the desktop.
bool isWebAddress(std::string_view url);

/// The desktop's URL opener: runs `xdg-open URL` (found on PATH) through posix_spawn with an
/// argument list, never through a shell, and reaps it without waiting.
class XdgUrlOpener final : public UrlOpener {
  public:
    explicit XdgUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    /// Waits for the openers still running.
    ~XdgUrlOpener() override;

    /// Refuses anything but a web address (see isWebAddress).
    bool open(const std::string& url) override;
    /// Refuses anything but an absolute path of a regular file.
    bool openFile(const std::filesystem::path& file) override;
    /// Reaps the openers that have ended; call now and then (the store page does on each open).
    void reap();

  private:
    bool spawn(const std::string& argument);

    std::string program_;
    std::vector<pid_t> children_;
};

/// Records the addresses it is asked to open instead of opening them (tests).
class RecordingUrlOpener final : public UrlOpener {
  public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    bool openFile(const std::filesystem::path& file) override {
        opened.push_back(file.string());
        return true;
    }
    std::vector<std::string> opened;
};

}  // namespace wordsky::sdk
