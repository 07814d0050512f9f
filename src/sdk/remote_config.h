#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace wordsky::sdk {

/// Answer of the platform services' dependency check.
enum class DependencyStatus {
    Available,
    /// The service is not usable on this device (its configuration is missing or broken).
    Unavailable,
};

/// Remote configuration: key/value settings that the game's operator publishes, fetched at
/// start-up. Values are fetched into a pending set and only become visible to the typed reads
/// once activated; until then the last activated set (kept across runs) answers, then the
/// in-app defaults.
///
/// Threads: every method is called on the main thread, and every callback runs inside a
/// later poll() on that thread, never inside the call that asked for it.
class RemoteConfig {
  public:
    using DependencyCallback =
        std::function<void(DependencyStatus status, const std::string& reason)>;
    using FetchCallback = std::function<void(bool success)>;

    virtual ~RemoteConfig() = default;

    /// Checks that the service can run here; `done` gets the answer (with a reason when
    /// unavailable).
    virtual void checkDependencies(DependencyCallback done) = 0;
    /// Replaces the in-app defaults, used for keys the activated set lacks.
    virtual void setDefaults(std::map<std::string, std::string> defaults) = 0;
    /// Fetches the published values into the pending set. A fetch younger than
    /// `cacheExpiration` is reused instead of asking the service; zero always asks.
    /// `done` gets false when nothing could be fetched (the pending set is then unchanged).
    virtual void fetch(std::chrono::seconds cacheExpiration, FetchCallback done) = 0;
    /// Makes the pending set the active one (and keeps it for later runs). False when there
    /// was nothing new to activate.
    virtual bool activate() = 0;
    /// The active value of `key` as text, else its default, else "". Booleans read
    /// "true"/"false", numbers their JSON text.
    virtual std::string getString(const std::string& key) const = 0;
    /// The active value of `key` as a flag, else its default, else false. Texts "1", "true",
    /// "t", "yes", "y" and "on" (any case) are true.
    virtual bool getBool(const std::string& key) const = 0;
    /// Advances pending work without blocking and runs the callbacks that are due. Call once
    /// per frame.
    virtual void poll() = 0;
};

}  // namespace wordsky::sdk
