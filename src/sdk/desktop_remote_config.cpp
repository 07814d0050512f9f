/*
 * Fetches one JSON object of configuration values in two steps: a fetch only parks its result in
 * pending_, and activate() moves it into values_, from which the getters answer. Values activated
 * in an earlier run are loaded at construction, so the getters have them before the first fetch.
 * Answers wait in due_ or in the HTTP client until poll(), which the owner therefore has to call
 * regularly. Local files are read at once, but their outcome is delayed in the same way.
 */
#include "sdk/desktop_remote_config.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/log.h"
#include "net/json_limits.h"

namespace wordsky::sdk {
namespace {

constexpr std::string_view kFileScheme = "file://";

// A text shorter than the prefix just compares unequal, because substr cuts its length to what is
// there.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// nullopt means the file could not be opened; an empty file still yields an empty string.
std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string remoteConfigAddress(std::string_view serverBase) {
    std::string base(serverBase);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/remote-config.json";
}

DesktopRemoteConfig::DesktopRemoteConfig(DesktopRemoteConfigOptions options)
    : options_(std::move(options)) {
    loadStore();
}

bool DesktopRemoteConfig::sourceIsHttp() const {
    return startsWith(options_.source, "http://") || startsWith(options_.source, "https://");
}

std::filesystem::path DesktopRemoteConfig::sourceFile() const {
    std::string_view source = options_.source;
    if (startsWith(source, kFileScheme)) source.remove_prefix(kFileScheme.size());
    return std::filesystem::path(std::string(source));
}

// The answer goes through due_, so done runs in a later poll() and not inside this call. The
// source is checked before the store folder, and the first failure gives the reason. An HTTP
// source is not contacted here.
void DesktopRemoteConfig::checkDependencies(DependencyCallback done) {
    DependencyStatus status = DependencyStatus::Available;
    std::string reason;
    std::error_code ec;
    if (options_.source.empty()) {
        status = DependencyStatus::Unavailable;
        reason = "no remote configuration source is set";
    } else if (!sourceIsHttp() && !std::filesystem::is_regular_file(sourceFile(), ec)) {
        status = DependencyStatus::Unavailable;
        reason = "the remote configuration file " + sourceFile().string() + " does not exist";
    } else if (!options_.storeFile.empty() && !options_.storeFile.parent_path().empty()) {
        std::filesystem::create_directories(options_.storeFile.parent_path(), ec);
        if (ec) {
            status = DependencyStatus::Unavailable;
            reason = "the remote configuration cannot be kept in " +
                     options_.storeFile.parent_path().string();
        }
    }
    due_.push_back([done = std::move(done), status, reason] {
        if (done) done(status, reason);
    });
}

void DesktopRemoteConfig::setDefaults(std::map<std::string, std::string> defaults) {
    values_.setDefaults(std::move(defaults));
}

// Within cacheExpiration of the last success this answers true without a transfer: with 3600 s and
// a success 600 s ago, nothing is requested. Zero skips that shortcut, and so does the first call
// of a run, as lastFetch_ is not stored. A failure leaves lastFetch_ alone, so it starts no
// waiting period.
void DesktopRemoteConfig::fetch(std::chrono::seconds cacheExpiration, FetchCallback done) {
    const auto now = std::chrono::steady_clock::now();
    if (cacheExpiration.count() > 0 && lastFetch_ && now - *lastFetch_ < cacheExpiration) {
        due_.push_back([done = std::move(done)] {
            if (done) done(true);
        });
        return;
    }
    fetchWaiters_.push_back(std::move(done));
    // Calls made while a fetch is running join it and share its result.
    if (fetching_) return;
    fetching_ = true;
    if (!sourceIsHttp()) {
        const auto text = readFile(sourceFile());
        if (!text) log().warn("remote config: cannot read {}", sourceFile().string());
        auto values = text ? readPublished(*text, sourceFile().string()) : std::nullopt;
        // The file is already read, but finishing waits for poll(), so fetch() returns before done
        // runs.
        due_.push_back(
            [this, values = std::move(values)]() mutable { finishFetch(std::move(values)); });
        return;
    }
    net::HttpRequest request;
    request.url = options_.source;
    request.timeout = options_.timeout;
    request.connectTimeout = options_.timeout;
    http_.send(std::move(request), [this](const net::HttpResponse& response) {
        if (!response.ok()) {
            log().warn(
                "remote config: fetch from {} failed ({})", options_.source,
                response.completed ? "status " + std::to_string(response.status) : response.error);
            finishFetch(std::nullopt);
            return;
        }
        finishFetch(readPublished(response.body, options_.source));
    });
}

std::optional<nlohmann::json> DesktopRemoteConfig::readPublished(std::string_view text,
                                                                 const std::string& from) const {
    std::string why;
    auto values = net::parseJsonBounded(text, &why);
    if (!values) {
        log().warn("remote config: {} is not readable JSON ({})", from, why);
        return std::nullopt;
    }
    if (!values->is_object()) {
        log().warn("remote config: {} is not a JSON object", from);
        return std::nullopt;
    }
    return values;
}

// Ends a fetch from either source. On failure an earlier pending_ stays and can still be
// activated.
void DesktopRemoteConfig::finishFetch(std::optional<nlohmann::json> values) {
    fetching_ = false;
    const bool success = values.has_value();
    if (success) {
        pending_ = std::move(values);
        lastFetch_ = std::chrono::steady_clock::now();
    }
    // The list is emptied and fetching_ cleared before the callbacks run, so one of them may call
    // fetch() again without changing the list being walked.
    auto waiters = std::move(fetchWaiters_);
    fetchWaiters_.clear();
    for (auto& done : waiters) {
        if (done) done(success);
    }
}

bool DesktopRemoteConfig::activate() {
    if (!pending_) return false;
    // Compared before the move empties pending_; an identical set returns false and leaves the
    // store file unwritten.
    const bool changed = *pending_ != values_.active();
    values_.setActive(std::move(*pending_));
    // A moved-from optional still counts as holding a value, so without the reset the next
    // activate() would apply it again.
    pending_.reset();
    if (changed) writeStore();
    return changed;
}

std::string DesktopRemoteConfig::getString(const std::string& key) const {
    return values_.getString(key);
}

bool DesktopRemoteConfig::getBool(const std::string& key) const {
    return values_.getBool(key);
}

void DesktopRemoteConfig::poll() {
    http_.poll();
    // Answers queued by the callbacks that run now wait for the next poll.
    auto due = std::move(due_);
    due_.clear();
    for (auto& answer : due) answer();
}

// A missing, unreadable or malformed store does not stop construction; the active set then stays
// as it was.
void DesktopRemoteConfig::loadStore() {
    if (options_.storeFile.empty()) return;
    std::error_code ec;
    if (!std::filesystem::exists(options_.storeFile, ec)) return;
    const auto text = readFile(options_.storeFile);
    auto values = text ? readPublished(*text, options_.storeFile.string()) : std::nullopt;
    if (values) values_.setActive(std::move(*values));
}

void DesktopRemoteConfig::writeStore() const {
    if (options_.storeFile.empty()) return;
    // Write beside and rename, so that a crash mid-write never leaves half a file behind.
    const auto temporary = options_.storeFile.string() + ".tmp";
    std::error_code ec;
    if (options_.storeFile.has_parent_path())
        std::filesystem::create_directories(options_.storeFile.parent_path(), ec);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << net::dumpLenient(values_.active());
        // One check covers a failed open, write or flush, since the stream keeps its error state.
        // The previous store file is untouched on this path.
        if (!out.flush()) {
            log().warn("remote config: cannot write {}", temporary);
            return;
        }
    }
    // The inner scope has closed the stream by now, so the text is handed over before the file
    // takes the store's name.
    std::filesystem::rename(temporary, options_.storeFile, ec);
    if (ec)
        log().warn("remote config: cannot keep the values in {}: {}", options_.storeFile.string(),
                   ec.message());
}

}  // namespace wordsky::sdk
