#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace wordsky {

/// The country lookup's answer, mapped by field name. Only `country_code`, `state` and `ip`
/// go into the login.
struct UserLocation {
    std::string ip;
    std::string city;
    std::string state;
    std::string country;
    std::string country_code;
    std::string continent;
    std::string continent_code;

    /// The location used when the lookup failed: "None" for the three fields the login sends.
    static UserLocation none() {
        UserLocation l;
        l.ip = l.state = l.country_code = "None";
        return l;
    }

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(UserLocation, ip, city, state, country,
                                                country_code, continent, continent_code)
};

}  // namespace wordsky
