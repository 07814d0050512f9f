#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/remote_config.h"
#include "sdk/remote_config_values.h"

namespace wordsky::sdk {

/// A remote configuration for tests: the dependency answer and each fetch's outcome are set by
/// the test, and every call is recorded. Answers arrive at the next poll(), as with the real
/// services.
class ScriptedRemoteConfig final : public RemoteConfig {
  public:
    /// The answer of later dependency checks (Available at first).
    void setDependencyStatus(DependencyStatus status) { dependency_ = status; }
    /// Later fetches succeed with `values` (an object).
    void publish(nlohmann::json values) { published_ = std::move(values); }
    /// Later fetches fail.
    void failFetches() { published_.reset(); }
    /// While held, fetches stay unanswered until release() (an answer that is slow to come).
    void holdFetches(bool hold) { hold_ = hold; }
    /// The values that the next activate() would make active (as after an earlier run).
    void setActive(nlohmann::json values) { values_.setActive(std::move(values)); }

    int dependencyChecks() const { return dependencyChecks_; }
    /// The cache expiration of every fetch, in call order.
    const std::vector<std::chrono::seconds>& fetches() const { return fetches_; }
    int activations() const { return activations_; }
    const std::map<std::string, std::string>& defaults() const { return defaults_; }

    void checkDependencies(DependencyCallback done) override;
    void setDefaults(std::map<std::string, std::string> defaults) override;
    void fetch(std::chrono::seconds cacheExpiration, FetchCallback done) override;
    bool activate() override;
    std::string getString(const std::string& key) const override { return values_.getString(key); }
    bool getBool(const std::string& key) const override { return values_.getBool(key); }
    void poll() override;

  private:
    DependencyStatus dependency_ = DependencyStatus::Available;
    std::optional<nlohmann::json> published_;
    std::optional<nlohmann::json> pending_;
    bool hold_ = false;
    RemoteConfigValues values_;
    std::map<std::string, std::string> defaults_;
    int dependencyChecks_ = 0;
    std::vector<std::chrono::seconds> fetches_;
    int activations_ = 0;
    std::deque<std::function<void()>> due_;
    std::vector<FetchCallback> held_;
};

}  // namespace wordsky::sdk
