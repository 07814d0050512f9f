#include "server/settings.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace wordsky::server {

namespace {

using Json = nlohmann::json;
using Setter = std::function<void(const Json&, ServerSettings&)>;

template <typename T>
T typed(const Json& value, const std::string& key) {
    try {
        return value.get<T>();
    } catch (const Json::exception&) {
        throw std::runtime_error("settings: key \"" + key + "\" has the wrong type");
    }
}

std::map<std::string, Setter> setters() {
    std::map<std::string, Setter> s;
    s["bind_address"] = [](const Json& v, ServerSettings& o) {
        o.bindAddress = typed<std::string>(v, "bind_address");
    };
    s["port"] = [](const Json& v, ServerSettings& o) {
        auto port = typed<long long>(v, "port");
        if (port < 0 || port > 65535)
            throw std::runtime_error("settings: key \"port\" is out of range");
        o.port = static_cast<std::uint16_t>(port);
    };
    s["database"] = [](const Json& v, ServerSettings& o) {
        o.databasePath = typed<std::string>(v, "database");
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
    s["bot_delay"] = [](const Json& v, ServerSettings& o) {
        o.botDelaySeconds = typed<double>(v, "bot_delay");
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
    s["max_upload_bytes"] = [](const Json& v, ServerSettings& o) {
        o.maxUploadBytes = typed<std::size_t>(v, "max_upload_bytes");
    };
    s["max_frame_bytes"] = [](const Json& v, ServerSettings& o) {
        o.maxFrameBytes = typed<std::size_t>(v, "max_frame_bytes");
    };
    s["default_character"] = [](const Json& v, ServerSettings& o) {
        o.defaultCharacter = typed<std::string>(v, "default_character");
    };
    s["initial_vision_energy"] = [](const Json& v, ServerSettings& o) {
        o.initialVisionEnergy = typed<int>(v, "initial_vision_energy");
    };
    s["ping_interval"] = [](const Json& v, ServerSettings& o) {
        o.pingIntervalSeconds = typed<double>(v, "ping_interval");
    };
    s["ping_timeout"] = [](const Json& v, ServerSettings& o) {
        o.pingTimeoutSeconds = typed<double>(v, "ping_timeout");
    };
    return s;
}

}  // namespace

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
    Json root = Json::parse(in, nullptr, false);
    if (!root.is_object())
        throw std::runtime_error("settings: " + file.string() + " is not a JSON object");
    const auto table = setters();
    for (const auto& [key, value] : root.items()) {
        auto it = table.find(key);
        if (it == table.end()) throw std::runtime_error("settings: unknown key \"" + key + "\"");
        it->second(value, settings);
    }
}

void applyDefaultPaths(ServerSettings& settings) {
    if (settings.databasePath.empty()) settings.databasePath = defaultDatabasePath();
    if (settings.contentDir.empty()) settings.contentDir = WORDSKY_GENERATED_DIR;
    if (settings.resourcesDir.empty()) settings.resourcesDir = WORDSKY_RESOURCES_DIR;
}

}  // namespace wordsky::server
