// The door to the camera mode: the explore button and the camera permission.
#include "core/languages.h"
#include "core/scene_names.h"
#include "engine/log.h"
#include "engine/world.h"
#include "menu/main_menu.h"
#include "sdk/platform_services.h"

namespace wordsky {

void MainMenu::exploreButton() {
    sdk::CameraPermission* permission = service<sdk::PlatformServices>().cameraPermission();
    // A platform without runtime permissions lets every application use its camera.
    if (!permission || permission->granted()) {
        lang->SceneLoad(scene::Vision);
        return;
    }
    permission->request();
    visionGameClicked = true;
}

void MainMenu::onApplicationFocus(bool focused) {
    // The focus comes back when the permission dialog has closed.
    if (!focused || !visionGameClicked) return;
    visionGameClicked = false;
    sdk::CameraPermission* permission = service<sdk::PlatformServices>().cameraPermission();
    if (!permission || permission->granted()) {
        lang->SceneLoad(scene::Vision);
        return;
    }
    log().info("MainMenu: no camera permission; opening the application's settings page");
    permission->startActivity({sdk::kApplicationDetailsSettings,
                               std::string("package:") + sdk::kApplicationPackage,
                               sdk::kDefaultCategory, sdk::kFlagActivityNewTask});
}

}  // namespace wordsky
