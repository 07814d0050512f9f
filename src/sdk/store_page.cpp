#include "sdk/store_page.h"

#include "engine/log.h"

namespace wordsky::sdk {

bool StorePage::openStorePage() {
    if (!isWebAddress(link_)) {
        log().warn(
            "store page: no store link is configured (\"storeLink\" of the services settings)");
        return false;
    }
    if (!opener_ || !opener_->open(link_)) {
        log().warn("store page: the store page could not be opened");
        return false;
    }
    log().info("store page: opened {}", link_);
    return true;
}

}  // namespace wordsky::sdk
