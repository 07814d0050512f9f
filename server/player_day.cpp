/*
 * Turns an instant and a country code into a calendar date in two steps: countryUtcOffset gives
 * the offset, and calendarDay applies it. ICU supplies the zones of a country, which a
 * process-wide map keeps behind a mutex after the first request. The offsets themselves are worked
 * out on each call.
 */
#include "server/player_day.h"

#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace wordsky::server {

namespace {

using Zones = std::vector<std::unique_ptr<icu::TimeZone>>;

// Also bounds the cache below: at most 26 * 26 = 676 keys can ever reach it, whatever text callers
// pass.
bool plainCountryCode(const std::string& code) {
    return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

Zones zonesOf(const std::string& countryCode) {
    Zones zones;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> ids(icu::TimeZone::createTimeZoneIDEnumeration(
        UCAL_ZONE_TYPE_CANONICAL_LOCATION, countryCode.c_str(), nullptr, status));
    if (U_FAILURE(status) || !ids) return zones;
    while (const icu::UnicodeString* id = ids->snext(status)) {
        if (U_FAILURE(status)) break;
        zones.emplace_back(icu::TimeZone::createTimeZone(*id));
    }
    return zones;
}

}  // namespace

int countryUtcOffset(const std::string& countryCode, std::int64_t utcSeconds) {
    if (!plainCountryCode(countryCode)) return 0;
    // The zones of a country are looked up once; the offsets change with summer time.
    static std::mutex mutex;
    static std::map<std::string, Zones> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(countryCode);
    // An empty zone list is stored too, so a code ICU does not know is looked up once and then
    // yields 0.
    if (it == cache.end()) it = cache.emplace(countryCode, zonesOf(countryCode)).first;

    std::map<int, int> votes;
    const UDate at = static_cast<UDate>(utcSeconds) * 1000.0;
    for (const auto& zone : it->second) {
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t raw = 0, dst = 0;
        // `false` says that `at` is UTC, not local time. Both parts come back in milliseconds:
        // 3600000 + 3600000 gives 7200 seconds.
        zone->getOffset(at, false, raw, dst, status);
        if (U_SUCCESS(status)) ++votes[(raw + dst) / 1000];
    }
    int best = 0, bestVotes = 0;
    for (const auto& [offset, count] : votes) {
        // Ties go to the offset nearest UTC, the map's order being west to east.
        if (count > bestVotes || (count == bestVotes && std::abs(offset) < std::abs(best))) {
            best = offset;
            bestVotes = count;
        }
    }
    return best;
}

std::string calendarDay(std::int64_t utcSeconds, int offsetSeconds) {
    // Shifting the instant first makes the UTC breakdown show the local date: 82800 (23:00) with
    // offset 7200 is 90000, so 1970-01-02.
    std::time_t t = static_cast<std::time_t>(utcSeconds + offsetSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

std::int64_t utcNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace wordsky::server
