/*
 * Keeps the keys already warned about in one process-wide set; the mutex guards that set, not the
 * logging call.
 */
#include "engine/log.h"

#include <mutex>
#include <unordered_set>

namespace wordsky {

void warnOnce(const std::string& key, const std::string& message) {
    static std::mutex mutex;
    static std::unordered_set<std::string> seen;
    {
        std::lock_guard lock(mutex);
        if (!seen.insert(key).second) return;
    }
    log().warn("{}", message);
}

}  // namespace wordsky
