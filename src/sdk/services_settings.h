#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sdk/camera_permission.h"
#include "sdk/desktop_advertising.h"
#include "sdk/game_services_sign_in.h"

namespace wordsky::sdk {

/// What the desktop stand-ins of the platform services are configured with: the file
/// "services.json" in the device's data folder, e.g.
///   {"gameServices": {"id": "g-1", "userName": "Ada", "underage": false},
///    "socialLogin": {"id": "s-1", "first_name": "Ada", "last_name": "L", "email": "a@x.org"},
///    "storeLink": "https://example.org/wordsky", "camera": "ask",
///    "ads": {"loadSeconds": 1.0, "failLoads": false, "videoSeconds": 5.0}}
/// Every entry is optional.
struct ServicesSettings {
    /// The signed-in game-services account; none means every sign-in fails.
    std::optional<GameServicesUser> gameServices;
    /// The social login profile; none means every social sign-in is cancelled.
    std::optional<nlohmann::json> socialLogin;
    /// The application's page in the store.
    std::string storeLink;
    /// How the desktop ads answer and play.
    DesktopAdSettings ads;
    /// The camera permission: "granted", "denied" or "ask" (not decided yet, the default).
    PermissionState camera = PermissionState::Ask;
};

/// Reads the settings file. A missing file gives empty settings; an unreadable one, or an
/// entry of the wrong shape, is logged and left out.
ServicesSettings loadServicesSettings(const std::filesystem::path& file);
/// Reads settings from JSON text, as loadServicesSettings does.
ServicesSettings parseServicesSettings(const std::string& text);

}  // namespace wordsky::sdk
