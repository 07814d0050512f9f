/*
 * Turns a camera picture into words with pronunciations: the photo is cropped, encoded and posted,
 * the answer is parsed, and the sounds are downloaded one after another before the pages open.
 * start() connects services and camera, and update() polls the requests and drives the steps that
 * must wait for a later frame. Each photo has a number that its callbacks carry, so answers to an
 * earlier photo are dropped. The energy balance is taken from the socket's event and is not
 * counted down here. takePhotoButtonClicked blocks a second photo until the words of the first
 * have arrived.
 */
#include "vision/vision.h"

#include <charconv>
#include <filesystem>

#include "core/languages.h"
#include "core/popup.h"
#include "core/scene_names.h"
#include "core/scene_switch.h"
#include "core/socket_io_component.h"
#include "core/vision_reward_video.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/picture.h"
#include "engine/renderer.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "net/base64.h"
#include "net/value_text.h"
#include "net/web_address.h"
#include "sdk/platform_services.h"
#include "vision/vision_capture.h"

namespace wordsky {
namespace {

/// The tint of a button that waits (the photo button) or has nothing to play (the sound one).
constexpr Color kGrey{0.4627451f, 0.4627451f, 0.4627451f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
/// The language of every upload: the host names its words in it.
constexpr const char* kUploadLanguage = "tr";
/// The folder of the cache folder the pronunciations of a visit go to.
constexpr const char* kSoundFolder = "vision-sounds";

// A null node or a node without an image is left alone.
void setTint(Node* node, Color colour) {
    if (auto* image = node ? node->getComponent<wordsky::Image>() : nullptr)
        image->setColor(colour);
}

/// The file name ending a downloaded pronunciation keeps: a known sound type, or none.
std::string soundExtension(const std::string& soundWord) {
    // The last dot decides, and case counts: "cat.ogg" keeps ".ogg", while "cat.mp3", "cat.OGG"
    // and "cat" all become ".sound". No other text of the server's name gets into the file name.
    const auto dot = soundWord.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : soundWord.substr(dot);
    return ext == ".ogg" || ext == ".wav" ? ext : ".sound";
}

}  // namespace

void Vision::registerOperations(OperationTable& t) {
    t.add("takePhoto", [this] { takePhoto(); });
    t.add("playSound", [this] { playSound(); });
    t.add("libraryButton", [this] { libraryButton(); });
    t.add("shareBtn", [this] { shareBtn(); });
    t.add("addVisionAdButton", [this] { addVisionAdButton(); });
    t.add("backButton", [this] { backButton(); });
}

void Vision::bindNodes(const NodeBinder& nodes) {
    playSoundButton = &nodes.require("playSoundButton");
    takePhotoButton = &nodes.require("takePhotoButton");
    // The template numbers its text nodes from 0, so page i of the pager, results_[i] and
    // wordSound[i] belong to the texts with number i.
    for (int i = 0; i < kMaxWords; ++i) {
        targetText[i] = &nodes.require<Text>("targetText" + std::to_string(i));
        nativeText[i] = &nodes.require<Text>("nativeText" + std::to_string(i));
    }
    batteries_ = {&nodes.require("battery1"), &nodes.require("battery2"),
                  &nodes.require("battery3")};
    cameraView = &nodes.require<wordsky::Image>("CameraView");
    // The hint and the page indicator may be missing from the template, so their uses test for
    // null.
    captureHint_ = nodes.optional("CaptureHint");
    pageIndicator_ = nodes.optional<Text>("pageIndicator");
    MainImage = &nodes.require<wordsky::Image>("MainImage");
    shareIMG = &nodes.require<wordsky::Image>("shareIMG");
    scrollSnap = &nodes.require<Pager>("scrollSnap");
    shareSettingsPanel = &nodes.require("shareSettingsPanel");
    pleaseWait = &nodes.require("pleaseWait");
    sharePanel = &nodes.require("sharePanel");
    shareTranslateText = &nodes.require<Text>("shareTranslateText");
    shareNativeText = &nodes.require<Text>("shareNativeText");
}

void Vision::start() {
    // 1. The services, the energy handler, the request headers.
    lang = &service<Languages>();
    socket = &service<core::SocketIOComponent>();
    adMob_Manager = rewardVideo();
    // Without a "SoundEffect" node audioSource stays null and the screen works silently; each play
    // tests it first.
    if (Node* fx = world().findByName("SoundEffect")) audioSource = fx->getComponent<AudioSource>();
    // Registered before "getVisionEnergy" is sent at the end of start(), so that the reply finds
    // its handler.
    socket->On("visionEnergy", *this,
               [this](const net::SocketIOEvent& e) { SocketVisionEnergy(e); });
    headers = {{"Content-Type", "application/json; charset=UTF-8"}};

    // 2. The first camera, live.
    if (!world().cameras().names().empty()) webcamTexture = world().cameras().open(0);
    // A camera that does not start is dropped, so a null webcamTexture also stands for a camera
    // that cannot be used, and a capture gives up at once instead of waiting for a picture.
    if (webcamTexture && !webcamTexture->play(kCameraWidth, kCameraHeight, kCameraFps)) {
        log().warn("Vision: the camera {} does not start", webcamTexture->name());
        webcamTexture.reset();
    }
    if (!webcamTexture) log().info("Vision: the device has no camera");

    // 3. Nothing to play, nothing shown.
    setSoundButtonGrey(true);
    clearAllText();
    scrollSnap->setPageCount(0);
    pleaseWait->setActive(false);
    shareSettingsPanel->setActive(false);
    sharePanel->setActive(false);
    showEnergy();
    std::error_code ec;
    // The form with an error code does not throw when the folder is missing or cannot be removed.
    // showResult() creates the folder again when it needs it.
    std::filesystem::remove_all(world().device().cacheFolder() / kSoundFolder, ec);

    // 4. The balance and the video that refills it.
    socket->Emit("getVisionEnergy");
    if (adMob_Manager) adMob_Manager->requestAddVision();
    log().info("Vision: arrived");
}

void Vision::update() {
    http_.poll();
    if (webcamTexture) {
        auto live = webcamTexture->picture();
        cameraView->setPicture(live);
        // Tried with each live picture, because the picture's size is known only once the camera
        // delivers one.
        if (live) placeCaptureHint(*live);
    }
    // Set by startCapture() when the camera had no picture yet. Each frame looks again until one
    // comes or the time is up. Unscaled time keeps the limit running even if game time is slowed
    // or stopped.
    if (waitingForPictureSince_) {
        auto picture = webcamTexture ? webcamTexture->picture() : nullptr;
        if (picture && !picture->empty()) {
            waitingForPictureSince_.reset();
            takePicture(*picture);
        } else if (world().clock().unscaledTime() - *waitingForPictureSince_ >=
                   kPictureWaitSeconds) {
            giveUpCapture("the camera gave no picture within a second");
        }
    }
    // The frame must be a later one: a share asked for in frame 120 is captured in frame 121 at
    // the earliest.
    if (shareAskedInFrame_ && world().clock().frameCount() > *shareAskedInFrame_) {
        // The share card was drawn at the end of the frame that asked for it.
        shareAskedInFrame_.reset();
        shareScreenshot();
    }
    if (scrollSnap->node().activeInHierarchy()) {
        // shareBtn() takes its texts from this copy, so it has to follow the page on screen. While
        // the pager is hidden or its page is out of range, the last texts stay.
        current = scrollSnap->currentPage();
        if (current >= 0 && current < kMaxWords) {
            thisTranslateText = targetText[current]->text();
            thisNativeText = nativeText[current]->text();
        }
    }
    if (pageIndicator_) {
        // Which of the words is on screen, so that the player knows there are more.
        const int pages = scrollSnap->pageCount();
        // Pages count from 0, so the first of four reads "1 / 4". A single page or none leaves the
        // text empty.
        pageIndicator_->setText(pages > 1 ? std::to_string(scrollSnap->currentPage() + 1) + " / " +
                                                std::to_string(pages)
                                          : "");
    }
}

void Vision::placeCaptureHint(const Picture& picture) {
    // The picture size last handled is kept in hintFor_, so the calls of the following frames
    // return here until the camera's format changes.
    if (!captureHint_ || picture.empty() || hintFor_ == std::pair{picture.width, picture.height})
        return;
    hintFor_ = {picture.width, picture.height};
    const Rect view = ui::screenRect(cameraView->node());
    // Guards the divisions by the view's size below.
    if (view.width <= 0 || view.height <= 0) return;
    // The picture is fitted into the view with its aspect kept, centred.
    const float scale = std::min(view.width / picture.width, view.height / picture.height);
    // Half of the space left over on each axis. A 640x480 picture in a 1000x1000 view has scale
    // 1.5625 and fills the width, so left is 0 and bottom is (1000 - 750) / 2 = 125.
    const float left = (view.width - picture.width * scale) / 2;
    const float bottom = (view.height - picture.height * scale) / 2;
    // The rectangle is in picture pixels with y growing upwards. Scaled, moved by the margin and
    // divided by the view's size, it becomes anchor fractions. In the example above, a bottom edge
    // at pixel 48 gives (125 + 75) / 1000 = 0.2.
    const vision::CaptureRect r = vision::captureRect(picture.width, picture.height);
    captureHint_->rect.anchorMin = {(left + r.left * scale) / view.width,
                                    (bottom + r.bottom * scale) / view.height};
    captureHint_->rect.anchorMax = {(left + r.right * scale) / view.width,
                                    (bottom + r.top * scale) / view.height};
}

void Vision::onDestroy() {
    // Leaving ends the photo in work: the next visit starts with the button enabled.
    takePhotoButtonClicked = false;
    waitingForPictureSince_.reset();
    if (webcamTexture) webcamTexture->stop();
}

// Null is a valid result: the callers test adMob_Manager, and the screen goes on without energy
// videos.
VisionRewardVideo* Vision::rewardVideo() {
    VisionRewardVideo* video = world().services().find<VisionRewardVideo>();
    if (!video) log().info("Vision: no ad service; no energy video is offered");
    return video;
}

std::string Vision::webHost() const {
    // Trailing slashes are cut because the upload and sound paths are appended directly. An empty
    // result means there is no host, and the callers then leave out the request.
    std::string host = socket ? net::webBaseOf(socket->url()) : "";
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

// ---- Energy ----

void Vision::SocketVisionEnergy(const net::SocketIOEvent& e) {
    const auto text = net::fieldText(e.data, "energy");
    int energy = 0;
    const char* end = text ? text->data() + text->size() : nullptr;
    // The number must take up the whole text: "3" is accepted, while "2.5" stops at the dot and is
    // ignored. An ignored event leaves the old balance in place.
    if (!text || text->empty() || std::from_chars(text->data(), end, energy).ptr != end) {
        log().info("Vision: \"visionEnergy\" without an integer \"energy\"; ignored");
        return;
    }
    visionEnergy = energy;
    showEnergy();
}

void Vision::showEnergy() {
    // A balance of 2 lights the first two batteries; anything above 3 lights all three, and zero
    // or less none.
    for (int i = 0; i < 3; ++i) batteries_[i]->setActive(visionEnergy > i);
}

void Vision::addVisionAdButton() {
    if (adMob_Manager) adMob_Manager->showAddVision();
}

void Vision::visionEnergyKalmadiPopup() {
    PopupContent content;
    content.title = "earnChance";
    content.text = "earnChanceDesc";
    content.button1 = "showAD";
    content.showButton1 = true;
    content.showButton2 = false;
    content.showClose = true;
    const SmallPopup popup = openSmallPopup(world(), content);
    if (!popup.root) return;
    Node* root = popup.root;
    // The button or its component may be missing, in which case no listener is attached.
    if (auto* watch = popup.button1 ? popup.button1->getComponent<Button>() : nullptr) {
        watch->onClick().addListener(guarded([this, root] {
            addVisionAdButton();
            closePopup(*root);
        }));
    }
    if (auto* close = popup.closeButton ? popup.closeButton->getComponent<Button>() : nullptr)
        close->onClick().addListener([root] { closePopup(*root); });
}

// ---- The photo ----

void Vision::takePhoto() {
    // Energy is tested before the photo in work, so once the balance is zero a tap opens the popup
    // even while the last photo is still being handled.
    if (visionEnergy <= 0) {
        if (audioSource) audioSource->playOneShot(wrongSound);
        visionEnergyKalmadiPopup();
        return;
    }
    if (takePhotoButtonClicked) return;
    // Must come before startCapture(), which enables the button again when there is no camera. In
    // the other order the button would stay grey.
    setPhotoButtonEnabled(false);
    startCapture();
    scrollSnap->select(0, true);
    if (audioSource) audioSource->playOneShot(shotAudio);
    clearAllText();
}

void Vision::startCapture() {
    // The new number makes callbacks of the previous photo return at their first test. This does
    // happen, since the button is enabled while sounds are still loading: downloads of photo 4 may
    // finish after photo 5 has begun.
    ++photo_;
    isShared = false;
    pleaseWait->setActive(true);
    setSoundButtonGrey(true);
    results_.clear();
    // Drops the old clips, so that a new word without a sound cannot play that of the previous
    // photo.
    wordSound = {};
    if (!webcamTexture) {
        giveUpCapture("the device has no camera");
        return;
    }
    auto picture = webcamTexture->picture();
    if (picture && !picture->empty()) {
        takePicture(*picture);
    } else {
        // update() takes over from here and calls takePicture() or giveUpCapture().
        waitingForPictureSince_ = world().clock().unscaledTime();
    }
}

// Takes back the waiting state set by takePhoto() and startCapture(). No energy is spent on this
// path, because only takePicture() reports the use.
void Vision::giveUpCapture(const char* why) {
    log().warn("Vision: no photo: {}", why);
    waitingForPictureSince_.reset();
    pleaseWait->setActive(false);
    setPhotoButtonEnabled(true);
    lang->notificationPopup("error", "cameraNoPicture", "okay");
}

void Vision::takePicture(const Picture& cameraPicture) {
    // The photo is paid for only once there is one.
    socket->Emit("usedVisionEnergy");
    auto photo = std::make_shared<Picture>(vision::capturePhoto(cameraPicture));
    texture2D = photo;
    const std::string jpeg = encodeJpeg(*photo, vision::kPhotoJpegQuality);
    if (jpeg.empty()) {
        // Only an empty crop cannot be encoded; the screen keeps waiting as after a failed
        // upload.
        log().warn("Vision: the photo of {}x{} cannot be encoded", cameraPicture.width,
                   cameraPicture.height);
        return;
    }
    AnnotateImageRequests request;
    // JSON cannot carry raw bytes, so the JPEG travels as base64 text.
    request.images.push_back({net::encodeBase64(jpeg), kUploadLanguage});
    // Decoded from the very bytes that are sent, so the player sees the photo with its JPEG
    // losses. If decoding fails, the old picture stays and the upload still goes on.
    if (auto shown = decodePictureBytes(jpeg)) {
        auto decoded = std::make_shared<const Picture>(std::move(*shown));
        MainImage->setPicture(decoded);
        shareIMG->setPicture(decoded);
    }
    const std::string host = webHost();
    if (host.empty()) {
        log().warn("Vision: no game host for the upload");
        return;
    }
    // A copy for the callback: photo_ itself may have moved on by the time the answer comes.
    const std::uint64_t photoId = photo_;
    http_.post(host + kUploadPath, headers, nlohmann::json(request).dump(),
               [this, photoId](const net::HttpResponse& r) { onUploaded(photoId, r); });
    log().info("Vision: photo {} of {}x{} sent ({} bytes of JPEG)", photoId, photo->width,
               photo->height, jpeg.size());
}

void Vision::onUploaded(std::uint64_t photo, const net::HttpResponse& response) {
    if (photo != photo_) return;
    if (!response.ok()) {
        // The screen keeps waiting; the back button leaves it.
        log().warn("Vision: the upload failed (status {}{}{})", response.status,
                   response.error.empty() ? "" : ", ", response.error);
        return;
    }
    try {
        results_ = net::JsonHelper::getJsonArray<DefinatedWords>(response.body);
    } catch (const net::JsonMappingError& e) {
        log().warn("Vision: the upload's answer is unreadable: {}", e.what());
        return;
    }
    // The next photo is allowed as soon as the words are known, while pleaseWait stays up until
    // resultsShown(), after the last sound.
    setPhotoButtonEnabled(true);
    log().info("Vision: photo {} gave {} words", photo, results_.size());
    showResult(photo, 0);
}

// Walks through the words by calling itself, directly for a word without a sound and otherwise
// from the download's callback, so one sound loads at a time and resultsShown() comes last. With
// three words of which the second has no sound, index 0 downloads, 1 passes straight on, 2
// downloads and 3 ends the walk.
void Vision::showResult(std::uint64_t photo, std::size_t index) {
    if (photo != photo_) return;
    // An empty answer ends here at index 0. Words beyond kMaxWords are dropped, as there are no
    // text nodes for them.
    if (index >= results_.size() || index >= static_cast<std::size_t>(kMaxWords)) {
        resultsShown(photo);
        return;
    }
    const DefinatedWords& word = results_[index];
    targetText[index]->setText(word.description);
    nativeText[index]->setText(word.translatedWord);
    if (word.soundWord.empty() || webHost().empty()) {
        showResult(photo, index + 1);
        return;
    }
    const auto folder = world().device().cacheFolder() / kSoundFolder;
    std::error_code ec;
    // A folder that already exists is no error.
    std::filesystem::create_directories(folder, ec);
    // A new file for every download: a player of the sound may keep the last one it read.
    const auto file =
        folder / (std::to_string(world().clock().frameCount()) + "-" + std::to_string(photo) + "-" +
                  std::to_string(index) + soundExtension(word.soundWord));
    // A copy, because a new photo clears results_ while the download runs, and the reference
    // `word` would then dangle in the callback.
    const std::string name = word.soundWord;
    // The name comes from the server's answer and may hold spaces or letters that a web address
    // must carry encoded.
    http_.download(webHost() + kSoundPath + net::percentEncode(word.soundWord), file,
                   [this, photo, index, file, name](const net::HttpResponse& r) {
                       // Tested again on arrival, before wordSound is written: a late sound must
                       // not land on a word of the newer photo, and the old walk ends here.
                       if (photo != photo_) return;
                       if (r.ok()) {
                           auto clip = std::make_shared<AudioClip>();
                           clip->name = name;
                           clip->file = file;
                           clip->durationSeconds = readSoundDuration(file);
                           wordSound[index] = clip;
                       } else {
                           log().warn("Vision: the sound {} did not come (status {})", name,
                                      r.status);
                       }
                       // Goes on after a failed download too: the word stays readable, its
                       // wordSound entry stays empty, and playSound() does nothing on that page.
                       showResult(photo, index + 1);
                   });
}

void Vision::resultsShown(std::uint64_t photo) {
    if (photo != photo_) return;
    // Limits the pager to pages that hold a word, leaving the unused text nodes out of reach.
    scrollSnap->setPageCount(std::min<int>(static_cast<int>(results_.size()), kMaxWords));
    shareSettingsPanel->setActive(true);
    pleaseWait->setActive(false);
    setSoundButtonGrey(false);
}

void Vision::clearAllText() {
    for (int i = 0; i < kMaxWords; ++i) {
        targetText[i]->setText("");
        nativeText[i]->setText("");
    }
}

// ---- Sound, results, sharing ----

bool Vision::soundButtonGrey() const {
    return soundGrey_;
}

void Vision::setSoundButtonGrey(bool grey) {
    // playSound() tests this flag; the tint only shows it.
    soundGrey_ = grey;
    setTint(playSoundButton, grey ? kGrey : kWhite);
}

void Vision::setPhotoButtonEnabled(bool enabled) {
    // The flag is what holds takePhoto() back. Changing it here together with the tint keeps the
    // button's look and its behaviour in step.
    takePhotoButtonClicked = !enabled;
    setTint(takePhotoButton, enabled ? kWhite : kGrey);
}

void Vision::playSound() {
    if (soundGrey_ || !audioSource) return;
    const int page = scrollSnap->currentPage();
    // A page without a clip is normal: the word came without a sound, or its download failed.
    if (page < 0 || page >= kMaxWords || !wordSound[page]) return;
    audioSource->playOneShot(*wordSound[page]);
    log().info("Vision: playing {}", wordSound[page]->name);
}

void Vision::libraryButton() {
    // The first word's text tells whether there is a result. takePhoto() clears it, so the panel
    // cannot be reopened until new words arrive.
    if (!targetText[0]->text().empty()) shareSettingsPanel->setActive(true);
}

void Vision::shareBtn() {
    // Only asks for the picture: the share card has to be drawn first, so update() calls
    // shareScreenshot() in a later frame.
    shareAskedInFrame_ = world().clock().frameCount();
    thisTranslateLabel = thisTranslateText;
    thisNativeLabel = thisNativeText;
    shareTranslateText->setText(thisTranslateLabel);
    shareNativeText->setText(thisNativeLabel);
    sharePanel->setActive(true);
    // The event goes out once per photo, however often it is shared; startCapture() resets the
    // flag.
    if (!isShared) {
        isShared = true;
        socket->Emit("visionShareButton");
    }
}

void Vision::shareScreenshot() {
    const auto file = world().device().cacheFolder() / kSharedImageName;
    Renderer* renderer = world().renderer();
    // Taken while sharePanel is still active, because the card is what the picture must show.
    // Without a renderer nothing is written, and the panel is hidden in either case.
    const bool written = renderer && renderer->screenshot(world(), file);
    sharePanel->setActive(false);
    if (!written) {
        log().warn("Vision: no screenshot to share");
        return;
    }
    sdk::ShareSheet* sheet = service<sdk::PlatformServices>().shareSheet();
    if (!sheet) {
        log().warn("Vision: the platform has no share sheet");
        return;
    }
    sheet->sharePicture(file);
}

void Vision::backButton() {
    switchScene(world(), scene::MainMenu);
}

}  // namespace wordsky
