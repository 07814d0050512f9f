/*
 * Turns two answer counts into a rounded percentage and prints it.
 */
#include "content/success_rate.h"

#include <charconv>
#include <cmath>

namespace wordsky {

float successRate(float correct, float wrong) {
    const float d = correct;
    const float w = wrong;
    // Two zeros must leave here, or the division below would be 0 / 0.
    if (d + w == 0.0f || (d <= 0.0f && w > 0.0f)) return 0.0f;
    if (d > 0.0f && w <= 0.0f) return 100.0f;
    // For 1 and 2: 0.3333, then 333.33 tenths, rounded to 333, gives 33.3.
    float tenths = d / (d + w);
    tenths *= 100.0f;
    tenths *= 10.0f;
    // nearbyint follows the default rounding mode, which rounds halves to even.
    return std::nearbyint(tenths) / 10.0f;
}

std::string successRateNumber(float rate) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rate);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace wordsky
