/*
 * Turns the settings text into a ServicesSettings that starts out with its defaults. Each section
 * is read on its own, so a malformed one costs only itself and the others still apply.
 * loadServicesSettings() only fetches the text and passes it to parseServicesSettings().
 */
#include "sdk/services_settings.h"

#include <fstream>
#include <sstream>

#include "engine/log.h"

namespace wordsky::sdk {
namespace {

std::optional<GameServicesUser> readAccount(const nlohmann::json& entry) {
    // The checks run in this order because operator[] on a const JSON object requires the key to
    // exist, and get<std::string>() throws for other types.
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() ||
        entry["id"].get<std::string>().empty()) {
        log().warn("services settings: \"gameServices\" needs a non-empty text \"id\"");
        return std::nullopt;
    }
    GameServicesUser user;
    user.id = entry["id"].get<std::string>();
    // The optional fields are skipped without a warning when their type is wrong, which leaves the
    // value GameServicesUser starts with.
    if (entry.contains("userName") && entry["userName"].is_string())
        user.userName = entry["userName"].get<std::string>();
    if (entry.contains("underage") && entry["underage"].is_boolean())
        user.underage = entry["underage"].get<bool>();
    return user;
}

std::optional<nlohmann::json> readProfile(const nlohmann::json& entry) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) {
        log().warn("services settings: \"socialLogin\" needs a text \"id\"");
        return std::nullopt;
    }
    nlohmann::json profile = nlohmann::json::object();
    for (const auto& [key, value] : entry.items()) {
        // Only text fields are carried over: {"id": "s-1", "age": 30} becomes {"id": "s-1"}.
        if (value.is_string()) profile[key] = value;
    }
    return profile;
}

/// Seconds from 0 to an hour; anything else keeps `fallback` and says so.
double readSeconds(const nlohmann::json& entry, const char* key, double fallback) {
    if (!entry.contains(key)) return fallback;
    const auto& value = entry[key];
    // The type is tested first because get<double>() throws on text. Both ends are allowed, so 0
    // and 3600 pass while 3600.5 keeps the fallback.
    if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > 3600) {
        log().warn("services settings: \"ads.{}\" needs a number of seconds from 0 to 3600", key);
        return fallback;
    }
    return value.get<double>();
}

DesktopAdSettings readAds(const nlohmann::json& entry) {
    DesktopAdSettings ads;
    if (!entry.is_object()) {
        log().warn("services settings: \"ads\" needs an object");
        return ads;
    }
    // The current values serve as fallbacks, so a missing or refused number keeps the default from
    // DesktopAdSettings.
    ads.loadSeconds = readSeconds(entry, "loadSeconds", ads.loadSeconds);
    ads.videoSeconds = readSeconds(entry, "videoSeconds", ads.videoSeconds);
    if (entry.contains("failLoads")) {
        if (entry["failLoads"].is_boolean())
            ads.failLoads = entry["failLoads"].get<bool>();
        else
            log().warn("services settings: \"ads.failLoads\" needs true or false");
    }
    return ads;
}

}  // namespace

ServicesSettings parseServicesSettings(const std::string& text) {
    ServicesSettings settings;
    // The false argument turns parse exceptions off. Broken text, an empty string included, comes
    // back as a discarded value, which the next check catches.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        log().warn("services settings: not a JSON object; using none");
        return settings;
    }
    // A refused account comes back as nullopt, the same as no entry at all, so sign-in then
    // behaves as if none were configured.
    if (json.contains("gameServices")) settings.gameServices = readAccount(json["gameServices"]);
    if (json.contains("socialLogin")) settings.socialLogin = readProfile(json["socialLogin"]);
    if (json.contains("storeLink") && json["storeLink"].is_string())
        settings.storeLink = json["storeLink"].get<std::string>();
    if (json.contains("ads")) settings.ads = readAds(json["ads"]);
    if (json.contains("camera")) {
        // Both a value that is not text and an unknown word end up as nullopt, so one warning
        // covers them and the camera stays at Ask.
        const auto state = json["camera"].is_string()
                               ? parsePermissionState(json["camera"].get<std::string>())
                               : std::nullopt;
        if (state) {
            settings.camera = *state;
        } else {
            log().warn("services settings: \"camera\" must be \"granted\", \"denied\" or \"ask\"");
        }
    }
    return settings;
}

ServicesSettings loadServicesSettings(const std::filesystem::path& file) {
    std::ifstream in(file);
    // A missing file returns before parsing and so logs nothing, whereas an existing but empty
    // file reaches the parser and is warned about.
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    return parseServicesSettings(text.str());
}

}  // namespace wordsky::sdk
