/*
 * Plays a phone's permission dialog and settings page on the desktop. request() and
 * startActivity() only raise pending flags, and button taps only raise shared ones; poll() turns
 * them into screens, answers and focus changes. An answer in the dialog sets state_, goes through
 * keep() into the settings file, and the focus returns one poll later, so the game finds the new
 * state when it looks. The screens hang under the persistent root and are found again by name.
 */
#include "sdk/camera_permission.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky::sdk {
namespace {

/// A flag that a button of a system screen raises for the next poll, so that a tap never runs
/// the game's reaction from inside the interface's event dispatch.
std::shared_ptr<bool> flagOn(Node& screen, const char* path) {
    // A missing node or button still gives a flag, one that stays false, so callers need no check
    // for it.
    auto flag = std::make_shared<bool>(false);
    if (Node* node = screen.find(path)) {
        if (auto* button = node->getComponent<Button>())
            button->onClick().addListener([flag] { *flag = true; });
    }
    return flag;
}

void setText(Node& screen, const char* path, const std::string& text) {
    Node* node = screen.find(path);
    if (auto* label = node ? node->getComponent<Text>() : nullptr) label->setText(text);
}

// Takes the tap: the flag is lowered as it is read, so one tap counts once. A null flag means that
// its screen is not open.
bool raised(std::shared_ptr<bool>& flag) {
    if (!flag || !*flag) return false;
    *flag = false;
    return true;
}

}  // namespace

std::optional<PermissionState> parsePermissionState(std::string_view text) {
    if (text == "granted") return PermissionState::Granted;
    if (text == "denied") return PermissionState::Denied;
    if (text == "ask") return PermissionState::Ask;
    return std::nullopt;
}

// The inverse of parsePermissionState(), so what keep() writes can be parsed back.
const char* permissionStateName(PermissionState state) {
    switch (state) {
        case PermissionState::Granted:
            return "granted";
        case PermissionState::Denied:
            return "denied";
        case PermissionState::Ask:
            break;
    }
    return "ask";
}

// What is carried from one poll to the next. The dialog's two flags are null while it is closed,
// and request() relies on that.
struct DesktopCameraPermission::Screens {
    bool requestPending = false;
    bool focusReturnPending = false;
    bool settingsPending = false;
    std::shared_ptr<bool> allowTapped, denyTapped;                   ///< the dialog's buttons
    std::shared_ptr<bool> settingsAllowTapped, settingsCloseTapped;  ///< the settings page's
};

DesktopCameraPermission::DesktopCameraPermission(PermissionState state,
                                                 std::filesystem::path settingsFile)
    : state_(state),
      settingsFile_(std::move(settingsFile)),
      screens_(std::make_unique<Screens>()) {}

// Defined here because unique_ptr needs the complete Screens type to delete it.
DesktopCameraPermission::~DesktopCameraPermission() = default;

void DesktopCameraPermission::request() {
    // One dialog at a time, as the system shows it.
    if (screens_->allowTapped || screens_->requestPending) return;
    ++requests_;
    screens_->requestPending = true;
    log().info("permission: {} requested ({})", kCameraPermission, permissionStateName(state_));
}

bool DesktopCameraPermission::startActivity(const Intent& intent) {
    // Only the action decides; the data is just logged, and category and flags have no effect
    // here.
    if (intent.action != kApplicationDetailsSettings) {
        log().warn("permission: the desktop has no screen for {}", intent.action);
        return false;
    }
    log().info("permission: opening the settings page of {}", intent.data);
    screens_->settingsPending = true;
    return true;
}

// With a decided state a request takes two polls: the first takes the focus away, the second gives
// it back. With Ask the focus stays away until the poll after the one that sees the tap.
void DesktopCameraPermission::poll(World& world) {
    Screens& s = *screens_;
    if (s.requestPending) {
        s.requestPending = false;
        world.setApplicationFocused(false);
        if (state_ == PermissionState::Ask) {
            openDialog(world);
        } else {
            s.focusReturnPending = true;
        }
        // Leaving here keeps the loss of focus and its return in separate polls, so the game can
        // notice both.
        return;
    }
    const bool allowed = raised(s.allowTapped);
    // Allow wins when both buttons were tapped before this poll.
    const bool denied = !allowed && raised(s.denyTapped);
    if (allowed || denied) {
        answer(world, allowed);
    } else if (s.focusReturnPending) {
        s.focusReturnPending = false;
        world.setApplicationFocused(true);
    }
    if (s.settingsPending) {
        s.settingsPending = false;
        openSettingsPage(world);
    }
    // The page stays open after the grant, with its label brought up to date; the close button
    // removes it.
    if (raised(s.settingsAllowTapped)) {
        state_ = PermissionState::Granted;
        keep();
        log().info("permission: {} granted on the settings page", kCameraPermission);
        if (Node* page = world.persistentRoot().child(kSettingsPageName))
            setText(*page, "Panel/State", "Camera: allowed");
    }
    if (raised(s.settingsCloseTapped)) {
        if (Node* page = world.persistentRoot().child(kSettingsPageName)) page->destroy();
        s.settingsAllowTapped.reset();
        s.settingsCloseTapped.reset();
    }
}

void DesktopCameraPermission::answer(World& world, bool allow) {
    state_ = allow ? PermissionState::Granted : PermissionState::Denied;
    keep();
    log().info("permission: {} {} in the dialog", kCameraPermission, allow ? "granted" : "denied");
    if (Node* dialog = world.persistentRoot().child(kDialogName)) dialog->destroy();
    // Null flags mark the dialog as closed, which lets request() accept the next one.
    screens_->allowTapped.reset();
    screens_->denyTapped.reset();
    screens_->focusReturnPending = true;
}

void DesktopCameraPermission::openDialog(World& world) {
    Node* dialog = world.instantiate(kDialogPrefab, world.persistentRoot());
    if (!dialog) {
        // No dialog to answer: the system refuses, as when it cannot ask.
        answer(world, false);
        return;
    }
    dialog->setName(kDialogName);
    screens_->allowTapped = flagOn(*dialog, "Panel/AllowButton");
    screens_->denyTapped = flagOn(*dialog, "Panel/DenyButton");
}

void DesktopCameraPermission::openSettingsPage(World& world) {
    // One page at a time, since poll() looks the page up by its name.
    if (Node* old = world.persistentRoot().child(kSettingsPageName)) old->destroy();
    Node* page = world.instantiate(kSettingsPagePrefab, world.persistentRoot());
    if (!page) return;
    page->setName(kSettingsPageName);
    const auto cameras = world.cameras().names();
    setText(*page, "Panel/Device",
            "Camera device: " + (cameras.empty() ? std::string("none found") : cameras.front()));
    setText(*page, "Panel/State",
            granted() ? "Camera: allowed" : "Camera: not allowed for this application");
    std::string how = "Press \"Allow camera\" below";
    if (!settingsFile_.empty())
        how += ", or set \"camera\": \"granted\" in " + settingsFile_.string();
    setText(*page, "Panel/How", how + ".");
    screens_->settingsAllowTapped = flagOn(*page, "Panel/AllowButton");
    screens_->settingsCloseTapped = flagOn(*page, "Panel/CloseButton");
}

// Rewrites only the "camera" entry. A missing file starts from an empty object, and state_ holds
// the answer for this run even when nothing can be written.
void DesktopCameraPermission::keep() {
    if (settingsFile_.empty()) return;
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    if (std::ifstream in(settingsFile_); in) {
        std::stringstream text;
        text << in.rdbuf();
        // The last argument turns parse exceptions off: broken text comes back as a discarded
        // value. The ordered type keeps the other entries in the player's order.
        settings = nlohmann::ordered_json::parse(text.str(), nullptr, false);
        if (settings.is_discarded() || !settings.is_object()) {
            // Never overwrite what the player wrote, even when it is broken.
            log().warn("permission: {} is no JSON object; the answer is not kept",
                       settingsFile_.string());
            return;
        }
    }
    settings["camera"] = permissionStateName(state_);
    // The new text goes to a sibling file, and the block closes it before the rename puts it in
    // place, so the settings file itself is never open for writing.
    const auto temporary = settingsFile_.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << settings.dump(2) << '\n';
        if (!out) {
            log().warn("permission: the answer cannot be kept in {}", settingsFile_.string());
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, settingsFile_, ec);
    if (ec) log().warn("permission: the answer cannot be kept in {}", settingsFile_.string());
}

}  // namespace wordsky::sdk
