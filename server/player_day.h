#pragma once

#include <cstdint>
#include <string>

namespace wordsky::server {

/// The UTC offset, in seconds, that most of the time zones of the country `countryCode` (ISO
/// 3166 two letters, as the login reports it) have at `utcSeconds` (seconds since 1970), summer
/// time included. The client does not tell its own time zone, so its country is the nearest
/// the server knows; where a country spans several zones the most common offset stands for
/// it. 0 (UTC) for an empty or unknown code. Thread safe.
int countryUtcOffset(const std::string& countryCode, std::int64_t utcSeconds);

/// The calendar day "YYYY-MM-DD" at `utcSeconds` seen `offsetSeconds` east of UTC.
std::string calendarDay(std::int64_t utcSeconds, int offsetSeconds);

/// Now, in seconds since 1970 (UTC).
std::int64_t utcNow();

}  // namespace wordsky::server
