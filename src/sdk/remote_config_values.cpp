/*
 * Answers typed reads from the active JSON object first and from the text defaults second. Flags
 * that are not JSON booleans go through getString(), so both sources follow the same text rules.
 */
#include "sdk/remote_config_values.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "net/json_limits.h"

namespace wordsky::sdk {

void RemoteConfigValues::setActive(nlohmann::json values) {
    active_ = values.is_object() ? std::move(values) : nlohmann::json::object();
}

std::string RemoteConfigValues::getString(const std::string& key) const {
    const auto it = active_.find(key);
    if (it != active_.end()) {
        if (it->is_string()) return it->get<std::string>();
        if (it->is_boolean()) return it->get<bool>() ? "true" : "false";
        // A key present in the active set never falls back to its default, whatever its JSON type.
        return net::dumpLenient(*it);
    }
    const auto fallback = defaults_.find(key);
    return fallback == defaults_.end() ? "" : fallback->second;
}

bool RemoteConfigValues::getBool(const std::string& key) const {
    const auto it = active_.find(key);
    if (it != active_.end() && it->is_boolean()) return it->get<bool>();
    // The number 1 reads as "1" and so is true, 0 is false, and an unknown key gives "", which is
    // false.
    return isTrueText(getString(key));
}

bool RemoteConfigValues::isTrueText(const std::string& text) {
    std::string lower = text;
    // tolower() is undefined for negative values, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::array<const char*, 6> kTrue = {"1", "true", "t", "yes", "y", "on"};
    return std::any_of(kTrue.begin(), kTrue.end(), [&](const char* t) { return lower == t; });
}

}  // namespace wordsky::sdk
