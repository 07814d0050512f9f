#include "server/features/success_rate.h"

#include <cmath>
#include <cstdio>

namespace wordsky::server {

std::string successRateText(std::int64_t correct, std::int64_t wrong) {
    if (correct + wrong <= 0 || (correct <= 0 && wrong > 0)) return "0";
    if (correct > 0 && wrong <= 0) return "100";
    double tenths = std::nearbyint(static_cast<double>(correct) /
                                   static_cast<double>(correct + wrong) * 1000.0);
    auto whole = static_cast<long long>(tenths);
    char buffer[32];
    if (whole % 10 == 0) {
        std::snprintf(buffer, sizeof buffer, "%lld", whole / 10);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld.%lld", whole / 10, whole % 10);
    }
    return buffer;
}

}  // namespace wordsky::server
