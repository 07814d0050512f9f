// The camera screen: energy, the photo and its guard, the upload, the result pages, the
// sounds, sharing, and what happens when the camera, the upload or a sound fails.
#include "vision/vision.h"

#include <fstream>

#include "core/languages.h"
#include "engine/render/headless_renderer.h"
#include "net/base64.h"
#include "vision/vision_capture.h"
#include "vision_test_support.h"

namespace wordsky::test {
namespace {

using nlohmann::json;

// Drives the camera screen from the photo button through the upload to the result pages, their
// sounds and the share card, with a fake host answering the requests. A test sets uploadAnswer,
// webHost or the cameras, calls open(), presses buttons and then reads the screen's fields, the
// emitted events, the host's requests and the started clips. The host and its request counts
// outlive a game, while h is rebuilt by open(). The recorded clips pile up until sounds() returns
// and clears them, so a bare call to it discards the earlier ones.
constexpr Color kGrey{0.4627451f, 0.4627451f, 0.4627451f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

std::vector<bool> batteries(harness::GameHarness& h) {
    return {h.anyNode("battery1")->activeSelf(), h.anyNode("battery2")->activeSelf(),
            h.anyNode("battery3")->activeSelf()};
}

TEST_F(VisionScreen, StartsIdleAsksForTheBalanceAndTheVideoAndShowsTheEnergy) {
    open(2);
    // open() clears the emitted events after the connection and before the scene switch, so this
    // counts what the camera screen asked for while starting.
    EXPECT_EQ(h->server().countEmitted("getVisionEnergy"), 1);
    EXPECT_EQ(video.requests, 1);
    EXPECT_TRUE(vision().soundButtonGrey());
    EXPECT_EQ(tint("playSoundButton"), kGrey);
    EXPECT_FALSE(node("pleaseWait").activeSelf());
    EXPECT_FALSE(node("shareSettingsPanel").activeSelf());
    EXPECT_EQ(strip().pageCount(), 0);
    ASSERT_NE(node("CameraView").getComponent<Image>()->picture(), nullptr)
        << "the live picture is on screen";

    struct Case {
        std::string energy;
        std::vector<bool> lit;
    } cases[] = {{"0", {false, false, false}},       {"1", {true, false, false}},
                 {"2", {true, true, false}},         {"3", {true, true, true}},
                 {"7", {true, true, true}},          {"-2", {false, false, false}},
                 {"\"abc\"", {false, false, false}}, {"2.5", {false, false, false}}};
    // The order matters: the last two values are not integers and keep the balance of the case
    // before them. After -2 they light nothing; placed after 7 they would leave all three
    // batteries lit.
    for (const auto& c : cases) {
        h->push("visionEnergy", json{{"energy", json::parse(c.energy)}});
        EXPECT_EQ(batteries(*h), c.lit) << c.energy;
    }
    EXPECT_EQ(vision().visionEnergy, -2) << "text that is no integer leaves the balance as it was";
}

TEST_F(VisionScreen, WithoutEnergyThePhotoButtonRefusesAndOffersTheVideo) {
    open(0);
    h->server().clearEmitted();
    // Drops the clips of the start, so the comparison below sees the refusal's sound alone.
    sounds();
    h->press("takePhoto");
    h->advance(0.5);
    EXPECT_EQ(sounds(), std::vector<std::string>{"SoundEffects/wrongAnswer"});
    ASSERT_EQ(h->popups().size(), 1u);
    EXPECT_TRUE(h->showsText("OUT OF ENERGY"));
    EXPECT_TRUE(h->showsText("Watch a short video to get more energy."));
    EXPECT_EQ(h->server().countEmitted("usedVisionEnergy"), 0);
    EXPECT_EQ(host.count(Vision::kUploadPath), 0);
    // A refusal must release the guard, or the button would stay dead once energy arrives.
    EXPECT_FALSE(vision().takePhotoButtonClicked);

    h->tap("**/SmallPopup/Popup/Buttons/Button1");
    h->advance(0.5);
    EXPECT_EQ(video.shows, 1);
    EXPECT_TRUE(h->popups().empty());
    // The second way to the video: the button on the screen itself, without the popup.
    h->press("addVisionAdButton");
    EXPECT_EQ(video.shows, 2);
}

TEST_F(VisionScreen, ADoubleTapSendsOnePhoto) {
    uploadAnswer.reset();  // the host keeps the photo waiting
    open(3);
    h->server().clearEmitted();
    sounds();
    h->press("takePhoto");
    h->press("takePhoto");
    EXPECT_EQ(tint("takePhotoButton"), kGrey);
    // One shutter and no wrong-answer sound: the second press is ignored silently, not refused
    // like a press without energy.
    EXPECT_EQ(sounds(), std::vector<std::string>{"SoundEffects/cameraShutter"});
    h->runUntil([&] { return host.count(Vision::kUploadPath) > 0; });
    // The guard has to last for the whole upload, not just for the shot, so this press comes after
    // the host has received the photo.
    h->press("takePhoto");
    h->advance(0.5);
    EXPECT_EQ(h->server().countEmitted("usedVisionEnergy"), 1);
    EXPECT_EQ(host.count(Vision::kUploadPath), 1);
    EXPECT_TRUE(node("pleaseWait").activeSelf());
}

TEST_F(VisionScreen, ThePhotoIsTheCroppedCameraPictureAsJpegInBase64) {
    open(3);
    h->press("takePhoto");
    ASSERT_TRUE(h->runUntil([&] { return host.count(Vision::kUploadPath) == 1; }));
    // The upload is the first request the host gets, because the sound names are known only from
    // its reply.
    const auto upload = host.requests().front();
    EXPECT_EQ(upload.method, "POST");
    const auto body = json::parse(upload.body);
    ASSERT_EQ(body["images"].size(), 1u);
    EXPECT_EQ(body["images"][0]["language"], "tr");
    const auto jpeg = net::decodeBase64(body["images"][0]["content"].get<std::string>());
    ASSERT_TRUE(jpeg);
    const auto photo = decodePictureBytes(*jpeg);
    ASSERT_TRUE(photo);
    // Columns 60 to 720 and rows 45 to 1743 of the 1080 x 1920 camera picture.
    EXPECT_EQ(photo->width, 660);
    EXPECT_EQ(photo->height, 1698);
    // The same crop serves the screen and the share card: 720 - 60 = 660 wide and 1743 - 45 = 1698
    // high.
    ASSERT_TRUE(vision().texture2D);
    EXPECT_EQ(vision().texture2D->width, 660);
    EXPECT_EQ(node("MainImage").getComponent<Image>()->picture()->width, 660);
    EXPECT_EQ(node("shareIMG").getComponent<Image>()->picture()->height, 1698);
}

TEST_F(VisionScreen, SevenWordsShowFivePagesAndTwoWordsTwo) {
    struct Case {
        int words;
        int pages;
    } cases[] = {{7, 5}, {2, 2}};
    for (const auto& c : cases) {
        uploadAnswer = harness::FakeWebHost::Answer{200, wordsReply(c.words)};
        open(3);
        // The host keeps counting across both games: the first case leaves 5 sound requests
        // behind, so the second has to see 7 in total for its 2 pages.
        const int soundsBefore = host.count(Vision::kSoundPath);
        h->press("takePhoto");
        ASSERT_TRUE(waitForResults()) << c.words;
        EXPECT_EQ(strip().pageCount(), c.pages) << c.words;
        EXPECT_EQ(h->textOf("pageIndicator"), "1 / " + std::to_string(c.pages));
        // Runs over the unused pages too: with two words, pages 2 and up must have empty texts.
        for (int i = 0; i < Vision::kMaxWords; ++i) {
            const bool shown = i < c.pages;
            EXPECT_EQ(h->textOf("targetText" + std::to_string(i)),
                      shown ? "word" + std::to_string(i) : "")
                << c.words << " words, page " << i;
            EXPECT_EQ(h->textOf("nativeText" + std::to_string(i)),
                      shown ? "native" + std::to_string(i) : "");
        }
        // Checked without running more frames, so the wait indicator may go only after the last
        // sound was requested.
        EXPECT_EQ(host.count(Vision::kSoundPath) - soundsBefore, c.pages)
            << "one sound per page, no more";
        EXPECT_EQ(host.mostAtOnce(), 1) << "one download at a time";
        EXPECT_TRUE(node("shareSettingsPanel").activeSelf());
        EXPECT_FALSE(vision().takePhotoButtonClicked);
        EXPECT_EQ(tint("takePhotoButton"), kWhite);
        h.reset();
    }
}

TEST_F(VisionScreen, TheSoundButtonStaysGreyAndSilentUntilAReplyIsShown) {
    uploadAnswer.reset();
    open(3);
    h->press("takePhoto");
    h->runUntil([&] { return host.count(Vision::kUploadPath) > 0; });
    h->advance(0.5);
    // Takes the shutter out of the record, so that any clip found after the press comes from the
    // sound button.
    sounds();
    h->press("playSound");
    EXPECT_TRUE(sounds().empty()) << "nothing to play while waiting";
    EXPECT_EQ(tint("playSoundButton"), kGrey);
    h.reset();

    uploadAnswer = harness::FakeWebHost::Answer{200, wordsReply(3)};
    open(3);
    h->press("takePhoto");
    ASSERT_TRUE(waitForResults());
    EXPECT_EQ(tint("playSoundButton"), kWhite);
    sounds();
    h->press("playSound");
    EXPECT_EQ(sounds(), std::vector<std::string>{"word0_English.ogg"});
    // Moving the strip must also move current and both texts, since the sound button plays the
    // clip of the current page.
    strip().select(2, true);
    h->advance(0.3);
    EXPECT_EQ(vision().current, 2);
    EXPECT_EQ(vision().thisTranslateText, "word2");
    EXPECT_EQ(vision().thisNativeText, "native2");
    h->press("playSound");
    EXPECT_EQ(sounds(), std::vector<std::string>{"word2_English.ogg"});
}

TEST_F(VisionScreen, ASoundThatDoesNotComeLeavesOnlyItsPageSilent) {
    json reply = json::parse(wordsReply(3));
    // The host answers 404 to a name that holds "missing"; the page after it must still get its
    // sound.
    reply[1]["soundWord"] = "missing_English.ogg";
    reply[2]["soundWord"] = "../../etc/passwd";
    uploadAnswer = harness::FakeWebHost::Answer{200, reply.dump()};
    open(3);
    h->press("takePhoto");
    ASSERT_TRUE(waitForResults());
    EXPECT_EQ(strip().pageCount(), 3);
    ASSERT_TRUE(vision().wordSound[0]);
    EXPECT_FALSE(vision().wordSound[1]);
    // The name is one path segment of the request; the file is the screen's own.
    const auto requests = host.requests();
    // The sounds are fetched one at a time in page order, so the last request belongs to page 2.
    // Its slashes arrive as %2F and cannot split the path.
    EXPECT_EQ(requests.back().path, std::string(Vision::kSoundPath) + "..%2F..%2Fetc%2Fpasswd");
    ASSERT_TRUE(vision().wordSound[2]);
    EXPECT_EQ(vision().wordSound[2]->file.parent_path(),
              h->world().device().cacheFolder() / "vision-sounds");
    strip().select(1, true);
    sounds();
    h->press("playSound");
    EXPECT_TRUE(sounds().empty());
}

TEST_F(VisionScreen, SharingAPhotoTwiceSendsOneEventAndANewPhotoAllowsAnother) {
    HeadlessRenderer renderer;
    open(3);
    // The renderer is set after open() because the world does not exist before.
    h->world().setRenderer(&renderer);
    h->press("takePhoto");
    ASSERT_TRUE(waitForResults());
    h->server().clearEmitted();
    for (int i = 0; i < 2; ++i) {
        h->press("shareBtn");
        h->advance(0.1);
        EXPECT_FALSE(node("sharePanel").activeSelf()) << "the card is gone after the shot";
    }
    auto text = [&](const char* name) { return node(name).getComponent<Text>()->text(); };
    EXPECT_EQ(text("shareTranslateText"), "word0");
    EXPECT_EQ(text("shareNativeText"), "native0");
    EXPECT_EQ(vision().thisTranslateLabel, "word0");
    EXPECT_EQ(h->server().countEmitted("visionShareButton"), 1);
    const auto shot = h->world().device().cacheFolder() / Vision::kSharedImageName;
    // Both presses open the sheet with the same file, though only the first sends the event.
    ASSERT_EQ(opener->opened, (std::vector<std::string>{shot.string(), shot.string()}));
    const auto picture = loadPicture(shot);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, renderer.width());
    // Pixels are packed as red, green, blue, alpha from the high byte down; the shift drops alpha
    // and leaves the colour.
    EXPECT_EQ(picture->pixel(4, 4) >> 8, 0x5BB8EDu) << "the shot shows the share card";

    h->press("takePhoto");
    ASSERT_TRUE(waitForResults());
    h->press("shareBtn");
    h->advance(0.5);
    // The events were not cleared in between, so 2 means one for each photo.
    EXPECT_EQ(h->server().countEmitted("visionShareButton"), 2);
    // The renderer is a local and dies at the end of this body, before the fixture's game, so the
    // world must let go of it first.
    h->world().setRenderer(nullptr);
}

TEST_F(VisionScreen, TheLibraryButtonShowsTheShareOptionsOnlyAfterAResult) {
    open(3);
    h->press("libraryButton");
    EXPECT_FALSE(node("shareSettingsPanel").activeSelf());
    h->press("takePhoto");
    ASSERT_TRUE(waitForResults());
    // The result has already opened the panel; hiding it by hand makes the button's own effect
    // visible.
    node("shareSettingsPanel").setActive(false);
    h->press("libraryButton");
    EXPECT_TRUE(node("shareSettingsPanel").activeSelf());
}

TEST_F(VisionScreen, AFailedUploadKeepsWaitingAndTheBackButtonStillLeaves) {
    struct Case {
        const char* what;
        std::optional<harness::FakeWebHost::Answer> answer;
        bool hostUp;
    } cases[] = {
        {"refused", harness::FakeWebHost::Answer{422, "content is not a JPEG or PNG picture\n"},
         true},
        {"not JSON", harness::FakeWebHost::Answer{200, "<html>"}, true},
        {"records of the wrong shape", harness::FakeWebHost::Answer{200, R"([{"description":7}])"},
         true},
        {"no host", std::nullopt, false},
    };
    for (const auto& c : cases) {
        uploadAnswer = c.answer;
        // Set in every pass because the member outlives the game; an empty string selects the fake
        // host.
        webHost = c.hostUp ? "" : "http://127.0.0.1:1";  // nothing listens on port 1
        open(3);
        h->press("takePhoto");
        h->advance(2.0);
        // A failure shows no pages and keeps both the indicator and the photo guard up, so leaving
        // through the back button must not depend on them.
        EXPECT_TRUE(node("pleaseWait").activeSelf()) << c.what;
        EXPECT_TRUE(vision().takePhotoButtonClicked) << c.what;
        EXPECT_EQ(strip().pageCount(), 0) << c.what;
        h->press("backButton");
        ASSERT_TRUE(h->runUntil([&] { return h->world().currentSceneName() == scene::MainMenu; }))
            << c.what;
        h.reset();
    }
}

TEST_F(VisionScreen, ACameraWithoutAPictureGivesUpAfterASecondWithoutSpendingEnergy) {
    open(3, std::make_unique<SilentCameras>());
    h->server().clearEmitted();
    h->press("takePhoto");
    h->advance(0.5);
    EXPECT_TRUE(vision().takePhotoButtonClicked) << "still waiting for the picture";
    EXPECT_TRUE(h->popups().empty());
    // The two waits bracket the limit: 0.5 s is still inside the second, 0.5 + 0.7 = 1.2 s is past
    // it.
    h->advance(0.7);
    EXPECT_FALSE(vision().takePhotoButtonClicked);
    EXPECT_EQ(tint("takePhotoButton"), kWhite);
    EXPECT_FALSE(node("pleaseWait").activeSelf());
    ASSERT_EQ(h->popups().size(), 1u);
    EXPECT_TRUE(h->showsText("The camera shows no picture yet. Try again in a moment."));
    // Energy is spent only once there is a picture, so giving up costs nothing.
    EXPECT_EQ(h->server().countEmitted("usedVisionEnergy"), 0);
    EXPECT_EQ(host.count(Vision::kUploadPath), 0);
}

TEST_F(VisionScreen, ADeviceWithoutACameraSaysSoAtOnce) {
    open(3, std::make_unique<NoCameras>());
    h->press("takePhoto");
    // Far shorter than the second granted to a silent camera, so the popup cannot come from that
    // wait running out.
    h->advance(0.2);
    EXPECT_FALSE(vision().takePhotoButtonClicked);
    EXPECT_EQ(h->popups().size(), 1u);
    EXPECT_EQ(h->server().countEmitted("usedVisionEnergy"), 0);
}

TEST_F(VisionScreen, ANewPhotoDropsTheSoundsOfTheLastOne) {
    // The photo button comes back before the sounds are in; a second photo then owns the pages.
    open(3);
    h->press("takePhoto");
    // Waits for the guard instead of the indicator, to press again while sounds of the first reply
    // may still be on their way.
    ASSERT_TRUE(h->runUntil([&] { return !vision().takePhotoButtonClicked; }));
    uploadAnswer = harness::FakeWebHost::Answer{200, wordsReply(1)};
    h->press("takePhoto");
    ASSERT_TRUE(waitForResults());
    // Gives late sounds of the first reply time to arrive; none may land on a page the one-word
    // reply does not have.
    h->advance(0.5);
    EXPECT_EQ(strip().pageCount(), 1);
    EXPECT_EQ(h->textOf("targetText1"), "");
    EXPECT_FALSE(vision().wordSound[1]);
}

}  // namespace
}  // namespace wordsky::test
