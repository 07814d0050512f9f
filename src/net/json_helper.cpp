/*
 * Walks the values nested in a JSON array and throws at the first number it meets outside the
 * 32-bit integer range, before the array is mapped to records.
 */
#include "net/json_helper.h"

#include <cstdint>
#include <limits>

namespace wordsky::net {

void JsonHelper::checkRecordNumbers(const nlohmann::json& value) {
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    // A loop over a list of values rather than recursion: the array may come from any peer.
    std::vector<const nlohmann::json*> pending{&value};
    while (!pending.empty()) {
        const nlohmann::json& v = *pending.back();
        pending.pop_back();
        bool fits = true;
        // Must come before the integer test, which is also true for unsigned values:
        // 18446744073709551615 read as a signed 64-bit number would become -1 and pass.
        if (v.is_number_unsigned()) {
            fits = v.get<std::uint64_t>() <= static_cast<std::uint64_t>(kHigh);
        } else if (v.is_number_integer()) {
            const auto n = v.get<std::int64_t>();
            fits = n >= static_cast<std::int64_t>(kLow) && n <= static_cast<std::int64_t>(kHigh);
        } else if (v.is_number_float()) {
            const double n = v.get<double>();
            // A fraction such as 0.5 passes; NaN fails both comparisons and is refused.
            fits = n >= kLow && n <= kHigh;
        } else if (v.is_structured()) {
            for (const auto& child : v) pending.push_back(&child);
        }
        if (!fits) throw JsonMappingError("number out of the 32-bit range: " + v.dump());
    }
}

}  // namespace wordsky::net
