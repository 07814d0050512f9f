#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wordsky {
class World;
}

namespace wordsky::sdk {

/// Where the camera permission stands.
enum class PermissionState {
    Granted,  ///< the game may use the camera
    Denied,   ///< refused; asking again gets the same answer without a dialog
    Ask       ///< not decided; asking opens the system's dialog
};

/// "granted", "denied" or "ask" (how the services settings spell the states); nullopt for
/// anything else.
std::optional<PermissionState> parsePermissionState(std::string_view text);
const char* permissionStateName(PermissionState state);

/// An intent the game starts: a system screen named by its action, with data, a category and
/// launch flags.
struct Intent {
    std::string action;
    std::string data;
    std::string category;
    int flags = 0;
};

/// The action of the application's page in the device settings.
inline constexpr const char* kApplicationDetailsSettings =
    "android.settings.APPLICATION_DETAILS_SETTINGS";
inline constexpr const char* kDefaultCategory = "android.intent.category.DEFAULT";
/// Starts the intent's screen as a task of its own.
inline constexpr int kFlagActivityNewTask = 0x10000000;
/// The permission the camera needs.
inline constexpr const char* kCameraPermission = "android.permission.CAMERA";
/// The application's package name, which the settings page is found by.
inline constexpr const char* kApplicationPackage = "org.wordsky.game";

/// The platform's runtime permission for the camera and the system screens around it: the
/// dialog that asks the player and the application's page in the device settings. As on a
/// phone, the dialog takes the focus from the game while it is open and gives it back when it
/// closes; the game reads the answer when its focus comes back. Main thread only.
class CameraPermission {
  public:
    virtual ~CameraPermission() = default;
    virtual bool granted() const = 0;
    virtual PermissionState state() const = 0;
    /// Asks the player for the permission (see the class comment for how the answer comes).
    virtual void request() = 0;
    /// Starts `intent`; the application's settings page is the one a desktop has. False for
    /// an intent the platform cannot start.
    virtual bool startActivity(const Intent& intent) = 0;
    /// Runs the system screens; called once per frame with the game's world.
    virtual void poll(World& world) = 0;
};

/// The desktop's permission, configured by "camera" in the services settings. "granted" and
/// "denied" answer a request at once (the focus still leaves and comes back, as when a phone
/// answers from its kept decision); "ask" opens the dialog "PermissionDialog" (prefab
/// "Sdk/PermissionDialog" over the whole window) with an allow and a deny button. The answer is
/// kept: written to "camera" of the settings file, whose other entries stay as they are. The
/// settings page is the panel "AppSettingsPage" (prefab "Sdk/AppSettingsPage"): it names the
/// camera device and how to grant the access, and its allow button grants it.
class DesktopCameraPermission final : public CameraPermission {
  public:
    static constexpr const char* kDialogName = "PermissionDialog";
    static constexpr const char* kDialogPrefab = "Sdk/PermissionDialog";
    static constexpr const char* kSettingsPageName = "AppSettingsPage";
    static constexpr const char* kSettingsPagePrefab = "Sdk/AppSettingsPage";

    /// `settingsFile` is the services settings file the answer is kept in (none: not kept).
    explicit DesktopCameraPermission(PermissionState state = PermissionState::Ask,
                                     std::filesystem::path settingsFile = {});
    ~DesktopCameraPermission() override;

    bool granted() const override { return state_ == PermissionState::Granted; }
    PermissionState state() const override { return state_; }
    void request() override;
    bool startActivity(const Intent& intent) override;
    void poll(World& world) override;

    /// Requests made so far.
    int requests() const { return requests_; }

  private:
    struct Screens;
    void answer(World& world, bool allow);
    void keep();
    void openDialog(World& world);
    void openSettingsPage(World& world);

    PermissionState state_;
    std::filesystem::path settingsFile_;
    int requests_ = 0;
    std::unique_ptr<Screens> screens_;
};

}  // namespace wordsky::sdk
