#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace wordsky::sdk {

/// The typed reads shared by every remote configuration: a value set (a JSON object) over the
/// in-app defaults.
class RemoteConfigValues {
  public:
    /// The value set that the reads answer from; anything but an object reads as empty.
    void setActive(nlohmann::json values);
    const nlohmann::json& active() const { return active_; }
    void setDefaults(std::map<std::string, std::string> defaults) {
        defaults_ = std::move(defaults);
    }

    /// See RemoteConfig::getString.
    std::string getString(const std::string& key) const;
    /// See RemoteConfig::getBool.
    bool getBool(const std::string& key) const;

    /// True for the texts a remote flag accepts as set ("1", "true", "t", "yes", "y", "on").
    static bool isTrueText(const std::string& text);

  private:
    nlohmann::json active_ = nlohmann::json::object();
    std::map<std::string, std::string> defaults_;
};

}  // namespace wordsky::sdk
