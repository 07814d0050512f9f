/*
 * Keeps the latest link and tells the listener at the next poll, once even after several
 * deliveries.
 */
#include "sdk/app_intents.h"

namespace wordsky::sdk {

void DesktopAppIntents::deliver(std::string data) {
    data_ = std::move(data);
    pending_ = true;
}

void DesktopAppIntents::poll() {
    if (!pending_) return;
    pending_ = false;
    if (listener_) listener_();
}

}  // namespace wordsky::sdk
