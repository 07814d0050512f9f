#pragma once

#include <memory>
#include <string>

#include "sdk/remote_config.h"
#include "sdk/url_opener.h"

namespace wordsky::sdk {

/// The remote-configuration key of the page that a desktop, which has no store, opens instead.
inline constexpr const char* kDesktopDownloadPageKey = "desktop_download_page";
/// The page used while the remote configuration names none: the project's download page.
/// A placeholder address; the operator publishes the real one under the key above (the
/// reference server's setting of the same name).
inline constexpr const char* kDefaultDesktopDownloadPage = "https://wordsky.example.org/download";

/// Opens the application's page in the platform's store, or on a desktop its download page.
class StorePage {
  public:
    /// `link` is the store page's address (a setting: "storeLink" of the services settings);
    /// empty on a desktop, which has no store.
    StorePage(std::string link, std::shared_ptr<UrlOpener> opener)
        : link_(std::move(link)), opener_(std::move(opener)) {}

    /// Opens pageFor(config). False (and a log line) when that is no web address or the opener
    /// could not start.
    bool openStorePage(const RemoteConfig* config);
    /// The store link when one is configured; else the web address that `config` (may be null)
    /// holds under kDesktopDownloadPageKey, or kDefaultDesktopDownloadPage when it holds none.
    std::string pageFor(const RemoteConfig* config) const;
    const std::string& link() const { return link_; }

  private:
    std::string link_;
    std::shared_ptr<UrlOpener> opener_;
};

}  // namespace wordsky::sdk
