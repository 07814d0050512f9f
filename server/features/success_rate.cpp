/*
 * Turns two counts into the text of a success rate by passing them as floats through the shared
 * content functions.
 */
#include "server/features/success_rate.h"

#include "content/success_rate.h"

namespace wordsky::server {

std::string successRateText(std::int64_t correct, std::int64_t wrong) {
    return successRateNumber(successRate(static_cast<float>(correct), static_cast<float>(wrong)));
}

}  // namespace wordsky::server
