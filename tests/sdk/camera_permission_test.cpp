// The desktop's camera permission, its dialog and settings page, and the share sheet.
#include "sdk/camera_permission.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/still_camera.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "harness/scene_harness.h"
#include "sdk/services_settings.h"
#include "sdk/share_sheet.h"

namespace wordsky::sdk {
namespace {

/// Records the focus notifications the game gets.
struct FocusLog final : Component {
    // Points at the fixture's vector. make sets it right after adding the component and before any
    // frame runs, because a notification writes through it without a check.
    std::vector<bool>* log = nullptr;
    std::string typeName() const override { return "FocusLog"; }
    void onApplicationFocus(bool focused) override { log->push_back(focused); }
};

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Holds the world, settings file and focus log that a permission works with. make replaces the
// world and the file, but the log carries over, so tests that call make in a loop clear it between
// cases.
struct Permission : ::testing::Test {
    harness::TempDir dir;
    std::unique_ptr<harness::SceneHarness> h;
    std::vector<bool> focus;
    std::filesystem::path settings;

    DesktopCameraPermission make(PermissionState state) {
        // The unrelated entry lets a test see that saving an answer leaves the rest of the file
        // alone.
        settings = dir.write("services.json", R"({"storeLink": "https://example.org/w"})");
        h = std::make_unique<harness::SceneHarness>();
        // The log hangs under the persistent root and therefore needs no loaded scene.
        Node& node = h->world().persistentRoot().addChild("Focus");
        node.addComponent<FocusLog>().log = &focus;
        StillCameraScene scene;
        // This picture is never written: the tests only need its path, which the settings page
        // shows as the camera device.
        scene.pictures = {dir.path() / "none.png"};
        h->world().setCameras(std::make_unique<StillPictureCameras>(scene));
        return DesktopCameraPermission(state, settings);
    }
    /// Polls `frames` times, one frame each, as the platform services do.
    void run(DesktopCameraPermission& p, int frames) {
        // The poll comes before the step, so whatever the permission changes in the world is
        // handled by the frame that follows.
        for (int i = 0; i < frames; ++i) {
            p.poll(h->world());
            h->step();
        }
    }
    // Null means that the dialog or page is not open, which the tests use to check both opening
    // and closing.
    Node* screen(const char* name) { return h->world().persistentRoot().child(name); }
    std::string text(Node* screen, const char* path) {
        return screen->find(path)->getComponent<Text>()->text();
    }
};

TEST_F(Permission, AKeptAnswerComesAtOnceWithTheFocusLeavingAndComingBack) {
    for (PermissionState state : {PermissionState::Granted, PermissionState::Denied}) {
        auto p = make(state);
        focus.clear();
        p.request();
        run(p, 3);
        // No dialog appears, yet the game still sees one loss and one return of focus, the same
        // sequence as when the player is asked.
        EXPECT_EQ(focus, (std::vector<bool>{false, true}));
        EXPECT_EQ(p.granted(), state == PermissionState::Granted);
        EXPECT_EQ(screen(DesktopCameraPermission::kDialogName), nullptr);
    }
}

TEST_F(Permission, AskingOpensTheDialogAndItsAnswerIsKeptInTheSettings) {
    struct Case {
        const char* button;
        bool granted;
        const char* kept;
    } cases[] = {{"Panel/AllowButton", true, "granted"}, {"Panel/DenyButton", false, "denied"}};
    for (const auto& c : cases) {
        auto p = make(PermissionState::Ask);
        p.request();
        p.request();  // one dialog at a time
        run(p, 2);
        ASSERT_NE(screen(DesktopCameraPermission::kDialogName), nullptr);
        // Only the loss has been logged so far; the return must wait until a button is tapped.
        EXPECT_EQ(focus, std::vector<bool>{false}) << "the dialog has the focus";
        h->tap(std::string(DesktopCameraPermission::kDialogName) + "/" + c.button);
        run(p, 3);
        EXPECT_EQ(focus, (std::vector<bool>{false, true})) << c.button;
        EXPECT_EQ(p.granted(), c.granted);
        // The second call came while the first was still waiting for its answer, so it does not
        // count as another request.
        EXPECT_EQ(p.requests(), 1);
        EXPECT_EQ(screen(DesktopCameraPermission::kDialogName), nullptr);
        // The file is read as plain JSON to see what was written, and then through the settings
        // parser, to make sure that the next start would understand the stored word.
        const auto kept = nlohmann::json::parse(readFile(settings));
        EXPECT_EQ(kept["camera"], c.kept);
        EXPECT_EQ(kept["storeLink"], "https://example.org/w") << "the other entries stay";
        EXPECT_EQ(parseServicesSettings(readFile(settings)).camera, *parsePermissionState(c.kept));
        focus.clear();
    }
}

TEST_F(Permission, TheSettingsPageNamesTheCameraAndCanGrantIt) {
    auto p = make(PermissionState::Denied);
    // An action other than the application's own details page is refused with false.
    EXPECT_FALSE(p.startActivity({"android.settings.WIFI_SETTINGS", "", "", 0}));
    ASSERT_TRUE(
        p.startActivity({kApplicationDetailsSettings, std::string("package:") + kApplicationPackage,
                         kDefaultCategory, kFlagActivityNewTask}));
    run(p, 2);
    Node* page = screen(DesktopCameraPermission::kSettingsPageName);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(text(page, "Panel/Device"),
              "Camera device: still picture " + (dir.path() / "none.png").string());
    EXPECT_EQ(text(page, "Panel/State"), "Camera: not allowed for this application");
    // The page has to name the settings file, so that the player can find where the answer is
    // kept.
    EXPECT_NE(text(page, "Panel/How").find(settings.string()), std::string::npos);
    h->tap(std::string(DesktopCameraPermission::kSettingsPageName) + "/Panel/AllowButton");
    run(p, 2);
    EXPECT_TRUE(p.granted());
    // The same page node is read again: granting updates its text in place, and the page stays
    // open until its close button is tapped.
    EXPECT_EQ(text(page, "Panel/State"), "Camera: allowed");
    h->tap(std::string(DesktopCameraPermission::kSettingsPageName) + "/Panel/CloseButton");
    run(p, 2);
    EXPECT_EQ(screen(DesktopCameraPermission::kSettingsPageName), nullptr);
}

TEST_F(Permission, ABrokenSettingsFileIsNeverOverwritten) {
    auto p = make(PermissionState::Ask);
    // make has just written a valid file, so the permission is built normally and meets the broken
    // content only when it goes to save the answer.
    dir.write("services.json", "{ not json");
    p.request();
    run(p, 2);
    h->tap(std::string(DesktopCameraPermission::kDialogName) + "/Panel/AllowButton");
    run(p, 2);
    EXPECT_TRUE(p.granted()) << "for this run";
    // The answer lives in memory only, and the file keeps its content byte for byte, so a typing
    // mistake made by hand does not cost the player the other entries.
    EXPECT_EQ(readFile(settings), "{ not json");
}

TEST(ServicesSettings, TheCameraPermissionIsOneOfThreeWords) {
    // An unknown word, a value of the wrong type and a missing key all come out as Ask, so a
    // damaged setting leads to a question and never to a silent grant.
    struct Case {
        const char* json;
        PermissionState state;
    } cases[] = {{R"({"camera":"granted"})", PermissionState::Granted},
                 {R"({"camera":"denied"})", PermissionState::Denied},
                 {R"({"camera":"ask"})", PermissionState::Ask},
                 {R"({"camera":"yes"})", PermissionState::Ask},
                 {R"({"camera":true})", PermissionState::Ask},
                 {R"({})", PermissionState::Ask}};
    for (const auto& c : cases) EXPECT_EQ(parseServicesSettings(c.json).camera, c.state) << c.json;
}

TEST(ShareSheet, TheDesktopOpensThePictureFileWithTheOpener) {
    harness::TempDir dir;
    // Shared with the sheet, so the test can read afterwards what the sheet asked it to open.
    auto opener = std::make_shared<RecordingUrlOpener>();
    DesktopShareSheet sheet(opener);
    const auto file = dir.write("shot.png", "png");
    EXPECT_TRUE(sheet.sharePicture(file));
    EXPECT_EQ(opener->opened, std::vector<std::string>{file.string()});
    EXPECT_EQ(sheet.shared(), std::vector<std::filesystem::path>{file});

    // The real opener takes only an absolute path of an existing file, as one argument.
    XdgUrlOpener xdg("true");
    // The program true ignores its argument and succeeds, so nothing really opens on the machine
    // that runs the tests.
    EXPECT_TRUE(xdg.openFile(file));
    // Refused in turn are a relative path, a missing file and a directory. The program would have
    // succeeded for each, so the false comes from the opener's own checks.
    EXPECT_FALSE(xdg.openFile("shot.png"));
    EXPECT_FALSE(xdg.openFile(dir.path() / "missing.png"));
    EXPECT_FALSE(xdg.openFile(dir.path()));
}

}  // namespace
}  // namespace wordsky::sdk
