/*
 * Appends each event as one JSON line with its UTC time, opening and closing the file per call.
 */
#include "sdk/analytics.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace wordsky::sdk {
namespace {

std::string utcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace

void DesktopAnalytics::logEvent(const std::string& name) {
    std::ofstream out(file_, std::ios::app);
    out << nlohmann::json{{"time", utcNow()}, {"event", name}}.dump() << '\n';
    out.flush();
    // Tested after the flush, so a failed open and a failed write both end here. The flag silences
    // only later warnings; each event still tries the file again.
    if (!out && !failureReported_) {
        failureReported_ = true;
        log().warn("analytics: cannot write {}; events are dropped", file_.string());
    }
}

}  // namespace wordsky::sdk
