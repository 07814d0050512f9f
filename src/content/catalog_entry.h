#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace wordsky {

/// The entries of a catalog file: the array under `key` of the JSON object in `text`. nullopt,
/// with the reason in `issue`, when the text is not such an object.
std::optional<nlohmann::json> catalogEntries(std::string_view text, const char* key,
                                             std::string& issue);

/// Reads the fields of one entry of a catalog file. The first field that breaks its rule (or a
/// key the entry may not have) becomes the entry's problem; the reads after it give nullopt.
class CatalogEntry {
  public:
    /// `entry` is the entry's JSON; `label` names it in the problem ("entry 3").
    CatalogEntry(const nlohmann::json& entry, std::string label,
                 std::initializer_list<const char*> knownKeys);

    /// A whole JSON number from `min` to `max`; text, fractions and "2.0" are refused, so that a
    /// price never depends on rounding.
    std::optional<std::int32_t> whole(const char* key, std::int32_t min, std::int32_t max);
    /// A text of 1 to `maxLength` ASCII letters and digits (safe in a resource path and a
    /// statement alike).
    std::optional<std::string> plainName(const char* key, std::size_t maxLength);
    /// Makes `reason` the entry's problem unless it has one.
    void fail(const std::string& reason);

    bool ok() const { return problem_.empty(); }
    /// "entry 3: ..." for the first rule broken; empty while none is.
    const std::string& problem() const { return problem_; }

  private:
    const nlohmann::json* field(const char* key);

    const nlohmann::json& entry_;
    std::string label_;
    std::string problem_;
};

}  // namespace wordsky
