/*
 * Chooses an address and hands it to the opener. The configured link wins, then a valid remote
 * address, then the built-in page; a failure ends in false and a warning, never an exception of
 * its own.
 */
#include "sdk/store_page.h"

#include "engine/log.h"

namespace wordsky::sdk {

std::string StorePage::pageFor(const RemoteConfig* config) const {
    if (!link_.empty()) return link_;
    const std::string page = config ? config->getString(kDesktopDownloadPageKey) : "";
    if (isWebAddress(page)) return page;
    if (!page.empty())
        log().warn("store page: \"{}\" of the remote configuration is no web address; opening {}",
                   kDesktopDownloadPageKey, kDefaultDesktopDownloadPage);
    return kDefaultDesktopDownloadPage;
}

bool StorePage::openStorePage(const RemoteConfig* config) {
    const std::string page = pageFor(config);
    // pageFor returns a configured link without checking it, so a malformed one is caught here.
    if (!isWebAddress(page)) {
        log().warn(
            "store page: the store link is no web address (\"storeLink\" of the services "
            "settings)");
        return false;
    }
    if (!opener_ || !opener_->open(page)) {
        log().warn("store page: {} could not be opened", page);
        return false;
    }
    log().info("store page: opened {}", page);
    return true;
}

}  // namespace wordsky::sdk
