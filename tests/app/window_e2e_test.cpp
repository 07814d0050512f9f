// The game as a player sees it: real clients in 540 x 960 windows on a virtual X display,
// against the reference server, from their first start. Two duel each other to the result
// panel, one wins a single-player episode, one photographs a word picture with the still
// camera and hears the word, one is resized and put full screen. Each screenshot is compared
// with a small committed reference (tests/app/data/window) with a tolerance; where a
// screenshot differs, it, its reference and a picture of the difference are kept under the
// build folder's Testing/window-screenshots. WORDSKY_UPDATE_REFERENCES=1 writes the
// references instead (look at them before committing).
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "end_to_end.h"
#include "harness/reference_image.h"
#include "harness/virtual_display.h"

namespace wordsky {
namespace {

using namespace end_to_end;
using harness::CanvasArea;
using harness::ScreenshotCheck;

const fs::path kReferences = fs::path(WORDSKY_TEST_DATA_DIR) / "window";
const fs::path kArtefacts = fs::path(WORDSKY_BINARY_DIR) / "Testing" / "window-screenshots";

// What differs from run to run by design, in canvas units (1080 x 1920, from the top left).
const CanvasArea kPlayField{0, 330, 1080, 1590};        // flying word pictures of a round
const CanvasArea kDuelWord{0, 150, 1080, 300};          // the duel's word and its clock
const CanvasArea kDuelScores{0, 0, 1080, 330};          // the top bar's scores and clock
const CanvasArea kResultScores{60, 560, 960, 420};      // both sides' scores on the result
const CanvasArea kCountdownNumber{340, 760, 400, 400};  // the number, caught mid-animation
const CanvasArea kTimeAndScore{760, 760, 240, 200};     // a round's time and score, in real time

/// The check of each screenshot the suite compares; a name missing here is not compared.
const std::map<std::string, ScreenshotCheck>& checks() {
    static const std::map<std::string, ScreenshotCheck> table = {
        {"first-1-consent", {}},
        {"first-4-nickname", {}},
        {"first-5-target-language", {}},
        {"first-6-main-menu", {}},
        {"duel-countdown", {{kCountdownNumber}, 0.02}},
        {"duel-ice", {{kPlayField, kDuelWord, kDuelScores}, 0.03}},
        {"duel-result", {{kResultScores, kDuelScores}, 0.02}},
        {"solo-w1-learn-groups", {}},
        {"solo-w3-map-levels", {}},
        {"solo-w5-info-card-right", {{kPlayField}, 0.02}},
        {"solo-w6-paused", {{kPlayField}, 0.02}},
        {"solo-w9-win-popup", {{kTimeAndScore}}},
        {"solo-w11-lost-popup", {{kTimeAndScore}}},
        {"vision-0-permission", {}},
        {"vision-2-result", {}},
        // Scaled from other sizes, the letters' edges blur differently.
        {"resize-menu", {{}, 0.025}},
    };
    return table;
}

/// Where the running test keeps the screenshots that differ.
fs::path artefactsOfThisTest() {
    return kArtefacts / ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

/// Compares the screenshot `shot` with the reference `name` (a key of checks()).
void expectLooksAsCommitted(const fs::path& shot, const std::string& name) {
    const auto it = checks().find(name);
    ASSERT_NE(it, checks().end()) << name;
    harness::expectScreenshotMatches(shot, kReferences / (name + ".png"), it->second,
                                     artefactsOfThisTest());
}

int pngHeight(const fs::path& file) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    const int h =
        cairo_surface_status(s) == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_height(s) : -1;
    cairo_surface_destroy(s);
    return h;
}

bool active(const nlohmann::json& dump, const std::string& path) {
    const auto node = dumpedNode(dump, path);
    return node.is_object() && node.value("active", false);
}

/// A reference server for window clients, with its own X display. The duel clock runs
/// twice as fast and the bot stays away, so that two players meet each other.
struct WindowEndToEnd : EndToEnd {
    std::unique_ptr<harness::VirtualDisplay> display;

    std::vector<std::string> serverArgs() override {
        const fs::path config = dir.path() / "window-settings.json";
        std::ofstream(config) << nlohmann::json{
            {"bot_delay", 120.0},
            {"duel_tick", 0.5},
            {"duel_length", 40}}.dump();
        return {"--config", config.string()};
    }
    void SetUp() override {
        // Only this run's differences are kept.
        fs::remove_all(artefactsOfThisTest());
        EndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(harness::onPath("Xvfb")) << "Xvfb is missing (tools/setup installs it)";
        // An X server that fails to start (a display taken meanwhile) gets two more tries.
        for (int attempt = 0; attempt < 3 && (!display || display->name().empty()); ++attempt)
            display = std::make_unique<harness::VirtualDisplay>(1280, 1024);
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
    }
    ClientRun window() const { return {display->name()}; }

    /// Starts a new player named `nickname` in `client` through the first-start flow; its
    /// screenshots go to shots/`nickname`.
    pid_t startFirstStart(const fs::path& client, const std::string& nickname) {
        fs::create_directories(shots / nickname);
        return startClient(server().address(), client, "first_start_flow.txt",
                           {{"SHOTS", (shots / nickname).string()}, {"NICKNAME_HERE", nickname}},
                           {"--seed", "7"}, window());
    }
    void firstStart(const fs::path& client, const std::string& nickname) {
        fs::create_directories(client);
        const pid_t pid = startFirstStart(client, nickname);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(waitExit(pid), 0) << readFile(client / "client.log");
    }
    int play(const fs::path& client, const std::string& script,
             std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(), {"--seed", "7"});
        return runClient(server().address(), client, script,
                         {{"SHOTS", shots.string()}, {"WORD", "red apple"}}, arguments, window());
    }
};

TEST_F(WindowEndToEnd, TwoPlayersDuelEachOtherFromTheirFirstStartToTheResultPanel) {
    const fs::path freezer = dir.path() / "freezer";
    const fs::path frozen = dir.path() / "frozen";
    // No advertisement covers the result of these two.
    for (const fs::path& client : {freezer, frozen}) {
        fs::create_directories(client);
        std::ofstream(client / "services.json") << R"({"ads": {"failLoads": true}})";
    }
    const pid_t startA = startFirstStart(freezer, "Redstart");
    const pid_t startB = startFirstStart(frozen, "Whinchat");
    ASSERT_GT(startA, 0);
    ASSERT_GT(startB, 0);
    ASSERT_EQ(waitExit(startA), 0) << readFile(freezer / "client.log");
    ASSERT_EQ(waitExit(startB), 0) << readFile(frozen / "client.log");
    // The login screen itself is left out: it is caught while the splash still fades.
    for (const char* step : {"1-consent", "4-nickname", "5-target-language", "6-main-menu"})
        expectLooksAsCommitted(shots / "Redstart" / (std::string(step) + ".png"),
                               std::string("first-") + step);

    const Replacements r{{"SHOTS", shots.string()}};
    const pid_t a = startClient(server().address(), freezer, "duel_freezer_flow.txt", r,
                                {"--seed", "7"}, window());
    const pid_t b = startClient(server().address(), frozen, "duel_frozen_flow.txt", r,
                                {"--seed", "8"}, window());
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const int exitA = waitExit(a);
    const int exitB = waitExit(b);
    ASSERT_EQ(exitA, 0) << readFile(freezer / "client.log");
    ASSERT_EQ(exitB, 0) << readFile(frozen / "client.log");

    expectLooksAsCommitted(shots / "frozen-1-countdown.png", "duel-countdown");
    expectLooksAsCommitted(shots / "frozen-2-ice.png", "duel-ice");
    expectLooksAsCommitted(shots / "frozen-4-result.png", "duel-result");
    const auto resultA = readJson(shots / "freezer-result.json");
    const auto resultB = readJson(shots / "frozen-4-result.json");
    const std::string side1 = "FrontCanvas/winnerLoserModal/Panel/Side1";
    EXPECT_TRUE(active(resultA, "FrontCanvas/winnerLoserModal"));
    EXPECT_TRUE(active(resultB, "FrontCanvas/winnerLoserModal"));
    EXPECT_EQ(dumpedText(resultA, side1 + "/player1Name"), "Redstart");
    EXPECT_EQ(dumpedText(resultB, side1 + "/player1Name"), "Whinchat");
    EXPECT_TRUE(
        active(readJson(shots / "frozen-2-ice.json"), "Canvas/player1JokerFeeling/iceFeeling"));
}

TEST_F(WindowEndToEnd, APlayerWinsASinglePlayerEpisodeAndLosesTheReplay) {
    const fs::path client = dir.path() / "client";
    ASSERT_NO_FATAL_FAILURE(firstStart(client, "Lapwing"));
    ASSERT_EQ(play(client, "solo_window_flow.txt"), 0) << readFile(client / "client.log");
    for (const char* step : {"w1-learn-groups", "w3-map-levels", "w5-info-card-right", "w6-paused",
                             "w9-win-popup", "w11-lost-popup"})
        expectLooksAsCommitted(shots / (std::string(step) + ".png"), std::string("solo-") + step);
}

TEST_F(WindowEndToEnd, APhotoOfAWordPictureShowsTheWordAndSaysItAndTheWindowResizes) {
    const fs::path picture = fs::path(WORDSKY_BINARY_DIR) / "generated/Words/Images/red apple.png";
    if (!fs::exists(picture)) GTEST_SKIP() << "the generated media are not built";
    const fs::path client = dir.path() / "client";
    ASSERT_NO_FATAL_FAILURE(firstStart(client, "Kingfisher"));

    ASSERT_EQ(play(client, "window_resize_flow.txt"), 0) << readFile(client / "client.log");
    // The canvas fills the height of each window and looks the same in all.
    EXPECT_EQ(pngHeight(shots / "resize-0-window.png"), 960);
    EXPECT_EQ(pngHeight(shots / "resize-1-wide.png"), 700);
    EXPECT_EQ(pngHeight(shots / "resize-2-fullscreen.png"), 1024);
    EXPECT_EQ(pngHeight(shots / "resize-3-back.png"), 960);
    for (const char* shot :
         {"resize-0-window", "resize-1-wide", "resize-2-fullscreen", "resize-3-back"})
        expectLooksAsCommitted(shots / (std::string(shot) + ".png"), "resize-menu");

    std::ofstream(client / "services.json") << R"({"camera": "ask"})";
    fs::remove(client / "sound.raw");
    ASSERT_EQ(play(client, "vision_flow.txt", {"--camera", picture.string()}), 0)
        << readFile(client / "client.log");
    expectLooksAsCommitted(shots / "vision-0-permission.png", "vision-0-permission");
    expectLooksAsCommitted(shots / "vision-2-result.png", "vision-2-result");
    EXPECT_EQ(dumpedText(readJson(shots / "vision-2-result.json"),
                         "Canvas/ResultPanel/scrollSnap/Content/Page0/targetText0"),
              "red apple");
    // The word is being played on the sound output when the player listens.
    const auto sound = dumpedNode(readJson(shots / "vision-2-sound.json"), "SoundEffect");
    ASSERT_TRUE(sound.is_object());
    EXPECT_EQ(sound["sound"]["lastPlayed"], "red apple_English.ogg");
    EXPECT_TRUE(sound["sound"]["sounding"]) << "the mixer plays the word";
    // Under it the music goes on at the first start's volume.
    const auto music = dumpedNode(readJson(shots / "vision-2-sound.json"), "mainMusicSource");
    ASSERT_TRUE(music.is_object());
    EXPECT_TRUE(music["sound"]["sounding"]);
    EXPECT_NEAR(music["sound"]["volume"].get<double>(), 0.1, 1e-6);
    // And it was the sound card's mixer that played it: the disk output took its samples.
    struct stat written {};
    ASSERT_EQ(::stat((client / "sound.raw").c_str(), &written), 0);
    EXPECT_GT(written.st_size, 44100 * 4) << "over a second of sound reached the output";
}

}  // namespace
}  // namespace wordsky
