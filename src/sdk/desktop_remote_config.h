#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.h"
#include "sdk/remote_config.h"
#include "sdk/remote_config_values.h"

namespace wordsky::sdk {

/// Settings of the desktop remote configuration.
struct DesktopRemoteConfigOptions {
    /// Where the published values come from: an http:// or https:// address answering one
    /// JSON object, or a local JSON file (a path, or "file://" + path) for offline play.
    std::string source = "http://127.0.0.1:5099/remote-config.json";
    /// Where the last activated values are kept between runs (the device data folder's
    /// "remote-config.json"); empty keeps nothing.
    std::filesystem::path storeFile;
    /// Longest time a fetch over HTTP may take.
    std::chrono::milliseconds timeout{10000};
};

/// The remote-configuration address of a reference server whose base address is
/// `serverBase`, e.g. "http://127.0.0.1:5099" gives "http://127.0.0.1:5099/remote-config.json".
std::string remoteConfigAddress(std::string_view serverBase);

/// Remote configuration for desktops: one JSON object fetched over HTTP (never blocking, the
/// transfer advances in poll()) or read from a local file. The activated set is written to the
/// store file, so a failed fetch in a later run still finds the last good values.
class DesktopRemoteConfig final : public RemoteConfig {
  public:
    /// Loads the previously activated values from the store file, if any.
    explicit DesktopRemoteConfig(DesktopRemoteConfigOptions options);

    /// Available when the source is an http(s) address or a readable file and the store
    /// file's folder exists or can be made.
    void checkDependencies(DependencyCallback done) override;
    void setDefaults(std::map<std::string, std::string> defaults) override;
    void fetch(std::chrono::seconds cacheExpiration, FetchCallback done) override;
    bool activate() override;
    std::string getString(const std::string& key) const override;
    bool getBool(const std::string& key) const override;
    void poll() override;

    const DesktopRemoteConfigOptions& options() const { return options_; }

  private:
    bool sourceIsHttp() const;
    std::filesystem::path sourceFile() const;
    /// The published object in a fetched text; nullopt (with a log line) when it is not one.
    std::optional<nlohmann::json> readPublished(std::string_view text,
                                                const std::string& from) const;
    void finishFetch(std::optional<nlohmann::json> values);
    void loadStore();
    void writeStore() const;

    DesktopRemoteConfigOptions options_;
    RemoteConfigValues values_;
    std::optional<nlohmann::json> pending_;
    std::optional<std::chrono::steady_clock::time_point> lastFetch_;
    net::HttpClient http_;
    bool fetching_ = false;
    std::vector<FetchCallback> fetchWaiters_;
    /// Answers to hand out at the next poll(), in order.
    std::deque<std::function<void()>> due_;
};

}  // namespace wordsky::sdk
