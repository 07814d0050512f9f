/*
 * Fills a ServerSettings from a JSON file by way of a table from key to setter, in which an
 * unlisted key is an error. The numeric settings come from one table that also feeds
 * numericSettingRanges and checkSettings, so each range is written once. Loading changes the
 * caller's object key by key: absent keys keep their values, and after a throw the keys already
 * handled stay changed. applyDefaultPaths fills only paths that are empty, so running it after
 * loading also covers a path the file gives as "".
 */
#include "server/settings.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "install/data_folders.h"
#include "net/json_limits.h"

namespace wordsky::server {

namespace {

using Json = nlohmann::json;
using Setter = std::function<void(const Json&, ServerSettings&)>;

// Replaces the library's exception with one that names the key. Nothing is coerced for the types
// used here: "true" in quotes is no bool, and 5 is no string.
template <typename T>
T typed(const Json& value, const std::string& key) {
    try {
        return value.get<T>();
    } catch (const Json::exception&) {
        throw std::runtime_error("settings: key \"" + key + "\" has the wrong type");
    }
}

/// One numeric setting: its range and the field it lives in. Values pass through a double so
/// that a file's -1 or 2^64 is compared with the range before it is narrowed into the field.
struct Numeric {
    // The key in here is also the name the setting has in the file, as setters() registers it
    // under that name.
    SettingRange range;
    std::function<double(const ServerSettings&)> get;
    std::function<void(ServerSettings&, double)> set;
};

// Whether the setting must be whole follows from the field's type. The cast in the last lambda is
// defined only for values that fit T, so checkRange has to run before it. A double holds every
// integer exactly up to 2^53; a setting with larger bounds would need another route.
template <typename T>
Numeric numeric(const char* key, T ServerSettings::*field, double min, double max,
                const char* unit) {
    return {{key, min, max, std::is_integral_v<T>, unit},
            [field](const ServerSettings& s) { return static_cast<double>(s.*field); },
            [field](ServerSettings& s, double v) { s.*field = static_cast<T>(v); }};
}

// The table is built on first use and not changed afterwards, so references to its elements stay
// valid for the rest of the program. setters() relies on that. A new numeric setting needs just
// one line here to be loaded, listed and checked.
const std::vector<Numeric>& numerics() {
    constexpr double kMiB = 1024 * 1024;
    static const std::vector<Numeric> table = {
        numeric("port", &ServerSettings::port, 0, 65535, ""),
        numeric("bot_delay", &ServerSettings::botDelaySeconds, 0.1, 3600, "seconds"),
        numeric("duel_tick", &ServerSettings::duelTickSeconds, 0.001, 10, "seconds"),
        numeric("duel_length", &ServerSettings::duelLengthTicks, 5, 3600, "ticks"),
        numeric("word_time", &ServerSettings::wordTimeTicks, 1, 600, "ticks"),
        numeric("reconnect_wait", &ServerSettings::reconnectWaitTicks, 1, 600, "ticks"),
        numeric("invite_timeout", &ServerSettings::inviteTimeoutSeconds, 0.05, 86400, "seconds"),
        numeric("max_upload_bytes", &ServerSettings::maxUploadBytes, 1024, 64 * kMiB, "bytes"),
        // The codec refuses larger frames whatever this says.
        numeric("max_frame_bytes", &ServerSettings::maxFrameBytes, 1024,
                static_cast<double>(net::kMaxFrameBytes), "bytes"),
        numeric("max_send_queue_bytes", &ServerSettings::maxSendQueueBytes, 4096, 256 * kMiB,
                "bytes"),
        numeric("max_connections", &ServerSettings::maxConnections, 1, 1000000, ""),
        numeric("max_connections_per_address", &ServerSettings::maxConnectionsPerAddress, 1,
                1000000, ""),
        numeric("vision_workers", &ServerSettings::visionWorkers, 1, 64, ""),
        numeric("vision_queue", &ServerSettings::visionQueue, 0, 1024, ""),
        numeric("message_rate", &ServerSettings::messageRate, 0.1, 100000, "a second"),
        numeric("message_burst", &ServerSettings::messageBurst, 1, 1000000, ""),
        numeric("message_flood_seconds", &ServerSettings::messageFloodSeconds, 0.1, 3600,
                "seconds"),
        numeric("max_tracking_event_bytes", &ServerSettings::maxTrackingEventBytes, 16, 65536,
                "bytes"),
        numeric("tracking_events_per_minute", &ServerSettings::trackingEventsPerMinute, 1, 100000,
                ""),
        numeric("single_answers_per_minute", &ServerSettings::singleAnswersPerMinute, 1, 100000,
                ""),
        numeric("initial_vision_energy", &ServerSettings::initialVisionEnergy, 0, 1000, ""),
        numeric("initial_tp", &ServerSettings::initialTp, 0, 1e9, "TP"),
        numeric("initial_ruby", &ServerSettings::initialRuby, 0, 1e9, "rubies"),
        numeric("random_seed", &ServerSettings::randomSeed, 0, 4294967295.0, ""),
        numeric("free_nickname_changes", &ServerSettings::freeNicknameChanges, 0, 1000, ""),
        numeric("nickname_change_price", &ServerSettings::nicknameChangePrice, 0, 1000000,
                "rubies"),
        numeric("units_per_commit", &ServerSettings::unitsPerCommit, 1, 100000, ""),
        numeric("ping_interval", &ServerSettings::pingIntervalSeconds, 0.01, 600, "seconds"),
        numeric("ping_timeout", &ServerSettings::pingTimeoutSeconds, 0.01, 600, "seconds"),
    };
    return table;
}

std::string numberText(double value) {
    std::ostringstream out;
    // The default of 6 digits would show 4294967295 as 4.29497e+09 in an error message.
    out.precision(15);
    out << value;
    return out.str();
}

/// Throws unless `value` lies in `range`; NaN never does.
void checkRange(const SettingRange& range, double value) {
    // For a whole setting 2.5 fails because its floor is 2, while 80.0 passes. The test below is
    // written as "inside the range" on purpose: comparisons with NaN are false, so NaN falls
    // through to the throw, which a test for "outside" would miss.
    bool whole = !range.whole || std::floor(value) == value;
    if (whole && value >= range.min && value <= range.max) return;
    std::string message = "settings: \"" + range.key + "\" is " + numberText(value) +
                          "; it must be " + (range.whole ? "a whole number " : "") + "from " +
                          numberText(range.min) + " to " + numberText(range.max);
    // An empty unit marks a plain number, and the message then ends at the maximum.
    if (*range.unit) message += std::string(" ") + range.unit;
    throw std::runtime_error(message);
}

// Each setter checks its value before assigning it, so a value that is refused leaves its field as
// it was. The key is repeated inside the text and bool setters for the error message, and the two
// spellings must stay the same.
std::map<std::string, Setter> setters() {
    std::map<std::string, Setter> s;
    s["bind_address"] = [](const Json& v, ServerSettings& o) {
        o.bindAddress = typed<std::string>(v, "bind_address");
    };
    s["database"] = [](const Json& v, ServerSettings& o) {
        o.databasePath = typed<std::string>(v, "database");
    };
    s["redis"] = [](const Json& v, ServerSettings& o) {
        o.redisUrl = typed<std::string>(v, "redis");
    };
    s["node"] = [](const Json& v, ServerSettings& o) {
        o.nodeName = typed<std::string>(v, "node");
    };
    s["content"] = [](const Json& v, ServerSettings& o) {
        o.contentDir = typed<std::string>(v, "content");
    };
    s["resources"] = [](const Json& v, ServerSettings& o) {
        o.resourcesDir = typed<std::string>(v, "resources");
    };
    s["min_client_version"] = [](const Json& v, ServerSettings& o) {
        o.minClientVersion = typed<std::string>(v, "min_client_version");
    };
    s["country_api_key"] = [](const Json& v, ServerSettings& o) {
        o.countryApiKey = typed<std::string>(v, "country_api_key");
    };
    s["country_table"] = [](const Json& v, ServerSettings& o) {
        o.countryTablePath = typed<std::string>(v, "country_table");
    };
    s["remote_server_address"] = [](const Json& v, ServerSettings& o) {
        o.remoteServerAddress = typed<std::string>(v, "remote_server_address");
    };
    s["settings_target_language_dropdown"] = [](const Json& v, ServerSettings& o) {
        o.settingsTargetLanguageDropdown = typed<bool>(v, "settings_target_language_dropdown");
    };
    s["force_target_language_english"] = [](const Json& v, ServerSettings& o) {
        o.forceTargetLanguageEnglish = typed<bool>(v, "force_target_language_english");
    };
    s["desktop_download_page"] = [](const Json& v, ServerSettings& o) {
        o.desktopDownloadPage = typed<std::string>(v, "desktop_download_page");
    };
    s["background_checkpoint"] = [](const Json& v, ServerSettings& o) {
        o.backgroundCheckpoint = typed<bool>(v, "background_checkpoint");
    };
    s["default_character"] = [](const Json& v, ServerSettings& o) {
        o.defaultCharacter = typed<std::string>(v, "default_character");
    };
    // The list is parsed in full before the assignment, so it replaces the earlier one as a whole
    // or not at all. Errors from the parser already name the entry and pass through unchanged.
    s["promo_codes"] = [](const Json& v, ServerSettings& o) { o.promoCodes = parsePromoCodes(v); };
    s["achievements"] = [](const Json& v, ServerSettings& o) {
        o.achievements = parseAchievements(v);
    };
    s["quests"] = [](const Json& v, ServerSettings& o) { o.quests = parseQuests(v); };
    for (const Numeric& n : numerics()) {
        // Captures a reference to an element of the static table, which outlives the returned map.
        // Looping over a local copy of the table would leave it dangling.
        s[n.range.key] = [&n](const Json& v, ServerSettings& o) {
            if (!v.is_number())
                throw std::runtime_error("settings: key \"" + n.range.key +
                                         "\" has the wrong type");
            double value = v.get<double>();
            // Must come before the narrowing in `set`. For "port": -1 this throws that the port is
            // -1 and must be a whole number from 0 to 65535, and the field is not touched.
            checkRange(n.range, value);
            n.set(o, value);
        };
    }
    return s;
}

}  // namespace

// A variable that is set but empty counts as unset; otherwise the path would start at the working
// directory. That is used only as the last resort, when neither variable helps. The folders are
// named here, not created.
std::filesystem::path defaultDatabasePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "wordsky" / "server.sqlite";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "wordsky" / "server.sqlite";
    }
    return "wordsky-server.sqlite";
}

void loadSettingsFile(const std::filesystem::path& file, ServerSettings& settings) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("settings: cannot read " + file.string());
    // With exceptions off, a syntax error gives a discarded value, which is not an object. Broken
    // JSON, an empty file and a top-level array therefore all end in the message below.
    Json root = Json::parse(in, nullptr, false);
    if (!root.is_object())
        throw std::runtime_error("settings: " + file.string() + " is not a JSON object");
    const auto table = setters();
    // The library keeps object keys sorted, so with several bad keys the alphabetically first is
    // reported, not the first in the file.
    for (const auto& [key, value] : root.items()) {
        auto it = table.find(key);
        if (it == table.end()) throw std::runtime_error("settings: unknown key \"" + key + "\"");
        it->second(value, settings);
    }
}

void applyDefaultPaths(ServerSettings& settings) {
    if (settings.databasePath.empty()) settings.databasePath = defaultDatabasePath();
    // Both folders come from one lookup, and each is used only where its setting is still empty,
    // so one can be set and the other left to the default.
    const auto folders = install::dataFolders();
    if (settings.contentDir.empty()) settings.contentDir = folders.generated;
    if (settings.resourcesDir.empty()) settings.resourcesDir = folders.resources;
}

std::vector<SettingRange> numericSettingRanges() {
    std::vector<SettingRange> out;
    for (const Numeric& n : numerics()) out.push_back(n.range);
    return out;
}

// Covers values that did not come through a file setter, such as defaults or fields assigned in
// code. It throws at the first bad one in table order. Text settings are not looked at, nor is one
// number compared with another.
void checkSettings(const ServerSettings& settings) {
    for (const Numeric& n : numerics()) checkRange(n.range, n.get(settings));
}

}  // namespace wordsky::server
