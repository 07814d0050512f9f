#pragma once

#include <memory>
#include <string>

#include "sdk/url_opener.h"

namespace wordsky::sdk {

/// Opens the application's page in the platform's store.
class StorePage {
  public:
    /// `link` is the store page's address (a setting: "storeLink" of the services settings).
    StorePage(std::string link, std::shared_ptr<UrlOpener> opener)
        : link_(std::move(link)), opener_(std::move(opener)) {}

    /// Opens the page; false (and a log line) when no web address is configured or the
    /// opener could not start.
    bool openStorePage();
    const std::string& link() const { return link_; }

  private:
    std::string link_;
    std::shared_ptr<UrlOpener> opener_;
};

}  // namespace wordsky::sdk
