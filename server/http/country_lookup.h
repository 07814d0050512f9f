#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace wordsky::server {

/// Answers the country lookup from a local table instead of a geolocation service: entries
/// map an address prefix ("192.168.", "127.0.0.1") to a place. Without a table every address
/// gets "None" for each field, which the client treats as an unknown place.
class CountryLookup {
  public:
    /// An empty lookup (every answer "None").
    CountryLookup() = default;

    /// Reads a JSON array of objects with "prefix" and any of "city", "state", "country",
    /// "country_code", "continent", "continent_code". Throws std::runtime_error on a malformed
    /// table.
    static CountryLookup fromFile(const std::filesystem::path& file);

    /// The reply object (fields ip, city, state, country, country_code, continent,
    /// continent_code) for a client at `address`; the longest matching prefix wins.
    nlohmann::json locate(const std::string& address) const;

  private:
    struct Entry {
        std::string prefix;
        nlohmann::json place;
    };
    std::vector<Entry> entries_;
};

}  // namespace wordsky::server
