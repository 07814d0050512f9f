#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/operations.h"

namespace wordsky {

/// A template could not be turned into nodes: the message names the file, the line and why.
class TemplateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The attributes of one template element, read with their types. Reading marks an
/// attribute as used, so that a misspelt attribute fails the load instead of being ignored.
class Properties {
  public:
    Properties(std::map<std::string, std::string> values, const OperationTable* operations)
        : values_(std::move(values)), operations_(operations) {}

    bool has(const std::string& key) const { return values_.contains(key); }
    std::string string(const std::string& key, const std::string& fallback = "");
    float number(const std::string& key, float fallback);
    int integer(const std::string& key, int fallback);
    bool boolean(const std::string& key, bool fallback);
    Vec2 vec2(const std::string& key, Vec2 fallback);
    Vec3 vec3(const std::string& key, Vec3 fallback);
    /// "#RRGGBB", "#RRGGBBAA", "#RGB" or a colour name ("white", "green", ...).
    Color color(const std::string& key, Color fallback);
    std::vector<std::string> list(const std::string& key);
    /// An operation binding; fails the load when the controller has no such operation.
    OperationRef operation(const std::string& key);
    /// Names of attributes nobody read.
    std::vector<std::string> unused() const;

    /// Parses a colour as `color` does; nullopt when it is not one.
    static std::optional<Color> parseColor(const std::string& text);

  private:
    const std::string* take(const std::string& key);

    std::map<std::string, std::string> values_;
    std::set<std::string> used_;
    const OperationTable* operations_;
};

}  // namespace wordsky
