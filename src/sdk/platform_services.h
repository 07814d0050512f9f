#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/component.h"
#include "sdk/advertising.h"
#include "sdk/analytics.h"
#include "sdk/app_intents.h"
#include "sdk/camera_permission.h"
#include "sdk/game_services_sign_in.h"
#include "sdk/push_messaging.h"
#include "sdk/share_sheet.h"
#include "sdk/social_login.h"
#include "sdk/store_page.h"

namespace wordsky {
class World;
}

namespace wordsky::sdk {

/// The platform services the game's screens use, on the persistent object
/// "PlatformServices". It polls each of them once per frame, so that their answers arrive on
/// the main thread. Any service may be null when the platform has none.
class PlatformServices final : public Component {
  public:
    struct Set {
        std::shared_ptr<GameServicesSignIn> gameServices;
        std::shared_ptr<SocialLogin> socialLogin;
        std::shared_ptr<StorePage> storePage;
        std::shared_ptr<PushMessaging> push;
        std::shared_ptr<AppIntents> intents;
        std::shared_ptr<Advertising> ads;
        std::shared_ptr<Analytics> analytics;
        std::shared_ptr<CameraPermission> cameraPermission;
        std::shared_ptr<ShareSheet> shareSheet;
    };

    static constexpr const char* kServiceName = "PlatformServices (the platform's SDKs)";
    explicit PlatformServices(Set services) : services_(std::move(services)) {}

    std::string typeName() const override { return "PlatformServices"; }
    void awake() override;
    void onDestroy() override;
    void update() override;

    GameServicesSignIn* gameServices() const { return services_.gameServices.get(); }
    SocialLogin* socialLogin() const { return services_.socialLogin.get(); }
    StorePage* storePage() const { return services_.storePage.get(); }
    PushMessaging* push() const { return services_.push.get(); }
    AppIntents* intents() const { return services_.intents.get(); }
    Advertising* ads() const { return services_.ads.get(); }
    Analytics* analytics() const { return services_.analytics.get(); }
    CameraPermission* cameraPermission() const { return services_.cameraPermission.get(); }
    ShareSheet* shareSheet() const { return services_.shareSheet.get(); }

  private:
    Set services_;
};

/// The desktop stand-ins configured from "services.json" in `dataFolder` (see
/// ServicesSettings), which also keeps the camera permission's answer; the push token is kept
/// in "push-token" there and the analytics events go to "analytics.log".
PlatformServices::Set desktopPlatformServices(const std::filesystem::path& dataFolder);

/// Puts `services` on a new persistent object "PlatformServices", replacing an earlier one.
PlatformServices& installPlatformServices(World& world, PlatformServices::Set services);

}  // namespace wordsky::sdk
