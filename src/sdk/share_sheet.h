#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "sdk/url_opener.h"

namespace wordsky::sdk {

/// The platform's share sheet: offers a file to whatever the player picks to share it with.
class ShareSheet {
  public:
    virtual ~ShareSheet() = default;
    /// Offers the picture file `file` for sharing; false when the sheet could not be opened.
    virtual bool sharePicture(const std::filesystem::path& file) = 0;
};

/// The desktop's share sheet: the picture opens in the program the desktop shows pictures
/// with, from which the player saves or sends it.
class DesktopShareSheet final : public ShareSheet {
  public:
    explicit DesktopShareSheet(std::shared_ptr<UrlOpener> opener) : opener_(std::move(opener)) {}
    bool sharePicture(const std::filesystem::path& file) override;
    /// Every picture offered so far, in order.
    const std::vector<std::filesystem::path>& shared() const { return shared_; }

  private:
    std::shared_ptr<UrlOpener> opener_;
    std::vector<std::filesystem::path> shared_;
};

}  // namespace wordsky::sdk
