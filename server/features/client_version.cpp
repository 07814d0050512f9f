/*
 * Splits dotted version texts into number lists and compares two of them part by part.
 */
#include "server/features/client_version.h"

#include <algorithm>

namespace wordsky::server {

std::optional<std::vector<int>> parseVersion(const std::string& text) {
    std::vector<int> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string group =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The six-digit limit keeps std::stoi below from overflowing; an empty group, as in "1..2"
        // or after a trailing dot, fails here too.
        if (group.empty() || group.size() > 6 ||
            !std::all_of(group.begin(), group.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        parts.push_back(std::stoi(group));
        if (parts.size() > 4) return std::nullopt;
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

bool versionAtLeast(const std::string& version, const std::string& minimum) {
    auto have = parseVersion(version);
    auto need = parseVersion(minimum);
    // Tested first, so two unreadable texts give true.
    if (!need) return true;
    if (!have) return false;
    std::size_t n = std::max(have->size(), need->size());
    // Equal lengths make vector order version order: "1.10" against "1.9.3" becomes 1,10,0 against
    // 1,9,3, which is true.
    have->resize(n, 0);
    need->resize(n, 0);
    return *have >= *need;
}

}  // namespace wordsky::server
