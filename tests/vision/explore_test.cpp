// The home page's explore button: the camera mode opens when the camera may be used, and
// otherwise only after the permission question, or the settings page follows a refusal.
#include <gtest/gtest.h>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/still_camera.h"
#include "engine/world.h"
#include "harness/game_harness.h"
#include "menu/main_menu.h"
#include "sdk/camera_permission.h"

namespace wordsky::test {
namespace {

// Boots the game on the main menu with a camera permission in a chosen state and follows the
// explore button from there to the camera mode, the permission dialog or the settings page. The
// tests read the outcome from the current scene name and from the screens under the persistent
// root. The permission object is shared with the game's services, so a test can count its
// requests. open() has to run first, since it fills the members the other helpers dereference.
struct Explore : ::testing::Test {
    std::shared_ptr<sdk::DesktopCameraPermission> permission;
    std::unique_ptr<harness::GameHarness> h;

    void open(sdk::PermissionState state) {
        permission = std::make_shared<sdk::DesktopCameraPermission>(state);
        harness::GameOptions o;
        o.prefs = [](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::userName, "Kestrel42");
        };
        sdk::PlatformServices::Set services;
        services.cameraPermission = permission;
        o.platform = services;
        o.beforeFirstScreen = [](World& world) {
            world.setCameras(std::make_unique<StillPictureCameras>(StillCameraScene{}));
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        ASSERT_TRUE(h->switchTo(scene::MainMenu));
        h->advance(0.3);
    }
    // Null as soon as another scene is current, so it can be dereferenced only while the main menu
    // is open.
    MainMenu* menu() { return dynamic_cast<MainMenu*>(h->world().sceneController()); }
    bool inVision(double seconds = 1.0) {
        return h->runUntil([&] { return h->world().currentSceneName() == scene::Vision; }, seconds);
    }
    // Dialog and settings page hang under the persistent root, outside the scene; null means the
    // screen is not showing.
    Node* systemScreen(const char* name) { return h->world().persistentRoot().child(name); }
};

TEST_F(Explore, WithThePermissionTheButtonOpensTheCameraMode) {
    open(sdk::PermissionState::Granted);
    h->press("exploreButton");
    EXPECT_TRUE(inVision());
    EXPECT_EQ(permission->requests(), 0) << "nothing to ask";
}

TEST_F(Explore, AllowedInTheDialogTheCameraModeOpensWhenTheGameHasTheFocusAgain) {
    open(sdk::PermissionState::Ask);
    h->press("exploreButton");
    h->advance(0.2);
    ASSERT_NE(systemScreen(sdk::DesktopCameraPermission::kDialogName), nullptr);
    // The tap is remembered while the question is open; after Allow the mode opens without a
    // second press.
    EXPECT_TRUE(menu()->visionGameClicked);
    EXPECT_EQ(h->world().currentSceneName(), scene::MainMenu);
    h->tap("PermissionDialog/Panel/AllowButton");
    EXPECT_TRUE(inVision());
}

TEST_F(Explore, RefusedTheGameOpensItsSettingsPageWhenItHasTheFocusAgain) {
    // Ask reaches the refusal through the dialog's Deny button; Denied gets there without a
    // dialog, so nothing is tapped.
    struct Case {
        sdk::PermissionState state;
        bool dialog;
    } cases[] = {{sdk::PermissionState::Ask, true}, {sdk::PermissionState::Denied, false}};
    for (const auto& c : cases) {
        open(c.state);
        h->press("exploreButton");
        h->advance(0.2);
        if (c.dialog) h->tap("PermissionDialog/Panel/DenyButton");
        h->advance(0.3);
        EXPECT_FALSE(menu()->visionGameClicked);
        EXPECT_EQ(h->world().currentSceneName(), scene::MainMenu);
        ASSERT_NE(systemScreen(sdk::DesktopCameraPermission::kSettingsPageName), nullptr)
            << "the settings page opened";
        EXPECT_TRUE(h->showsText("Camera: not allowed for this application"));

        // Granted there, the next tap opens the mode.
        h->tap("AppSettingsPage/Panel/AllowButton");
        h->tap("AppSettingsPage/Panel/CloseButton");
        h->advance(0.2);
        h->press("exploreButton");
        EXPECT_TRUE(inVision());
        // Destroys this game before the next open() builds one; the assignment there would
        // otherwise construct the second while the first still lives.
        h.reset();
    }
}

// The button is never pressed, so no tap is pending when the focus returns, and even a denied
// permission must not bring up the settings page.
TEST_F(Explore, AFocusChangeWithoutAQuestionChangesNothing) {
    open(sdk::PermissionState::Denied);
    h->world().setApplicationFocused(false);
    h->world().setApplicationFocused(true);
    h->advance(0.3);
    EXPECT_EQ(systemScreen(sdk::DesktopCameraPermission::kSettingsPageName), nullptr);
    EXPECT_EQ(h->world().currentSceneName(), scene::MainMenu);
}

}  // namespace
}  // namespace wordsky::test
