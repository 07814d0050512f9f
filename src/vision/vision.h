#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/controller.h"
#include "net/http_client.h"
#include "net/json_helper.h"
#include "net/socket_io_event.h"

namespace wordsky {

class AudioSource;
class Button;
class Image;
class Languages;
class Node;
class Pager;
class Text;
class VideoCamera;
class VisionRewardVideo;
struct AudioClip;
struct Picture;
namespace core {
class SocketIOComponent;
}

/// The camera mode ("Vision"): the live camera picture, a photo button that spends one unit of
/// vision energy, the upload of the cropped photo to the game host, and up to five recognised
/// words on a paged strip, each with its translation and pronunciation; a result can be shared
/// as a screenshot of a share card.
///
/// A photo waits for the camera's first picture for up to kPictureWaitSeconds and is given up
/// (the button comes back, nothing is spent) when none comes. A failed upload leaves the
/// screen waiting; the back button always leaves, and a new visit starts idle.
class Vision : public Controller {
  public:
    /// One photo of an upload request.
    struct Image {
        std::string content;  ///< the photo's JPEG bytes in Base64
        std::string language;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Image, content, language)
    };
    /// The body of an upload.
    struct AnnotateImageRequests {
        std::vector<Image> images;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(AnnotateImageRequests, images)
    };
    /// One recognised word of the upload's reply.
    struct DefinatedWords {
        std::string description;
        float score = 0;
        float topicality = 0;
        std::string locale;
        std::string translatedWord;
        std::string soundWord;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(DefinatedWords, description, score, topicality,
                                                    locale, translatedWord, soundWord)
    };

    /// Pages of the result strip: the most words one photo shows.
    static constexpr int kMaxWords = 5;
    /// The camera picture asked for.
    static constexpr int kCameraWidth = 1080;
    static constexpr int kCameraHeight = 1920;
    static constexpr int kCameraFps = 60;
    /// How long a photo waits for the camera's first picture, in seconds of real time.
    static constexpr double kPictureWaitSeconds = 1.0;
    /// The upload's path on the game host, and the pronunciations' folder.
    static constexpr const char* kUploadPath = "/app/vision/upload.php";
    static constexpr const char* kSoundPath = "/app/vision/sound_words/";
    /// The screenshot handed to the share sheet, in the cache folder.
    static constexpr const char* kSharedImageName = "tevi_shared_img.png";

    std::string typeName() const override { return "Vision"; }
    void registerOperations(OperationTable& table) override;
    void bindNodes(const NodeBinder& nodes) override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Button handlers.
    void takePhoto();
    void playSound();
    void libraryButton();
    void shareBtn();
    void addVisionAdButton();
    void backButton();

    void SocketVisionEnergy(const net::SocketIOEvent& e);
    /// Empties the ten texts of the result pages.
    void clearAllText();
    /// The no-energy popup, whose button shows the energy video.
    void visionEnergyKalmadiPopup();

    /// The game host the requests go to: the session's host ("http://host:port").
    std::string webHost() const;
    /// True while the sound button is grey (no sound to play).
    bool soundButtonGrey() const;

    // State the screen's behaviour names, readable by tests.
    bool takePhotoButtonClicked = false;
    bool isShared = false;
    int visionEnergy = 0;
    int current = 0;
    std::string thisTranslateText;
    std::string thisNativeText;
    std::string thisTranslateLabel;
    std::string thisNativeLabel;
    std::array<std::shared_ptr<const AudioClip>, kMaxWords> wordSound;
    /// The last cropped photo.
    std::shared_ptr<const Picture> texture2D;

  private:
    void showEnergy();
    /// Capture, step by step: the picture, the crop and the upload.
    void startCapture();
    void takePicture(const Picture& cameraPicture);
    void giveUpCapture(const char* why);
    void onUploaded(std::uint64_t photo, const net::HttpResponse& response);
    /// Sets the texts of result `index` and fetches its sound, then the next one's.
    void showResult(std::uint64_t photo, std::size_t index);
    void resultsShown(std::uint64_t photo);
    void shareScreenshot();
    void setSoundButtonGrey(bool grey);
    void setPhotoButtonEnabled(bool enabled);
    /// Frames the part of the live picture a photo keeps.
    void placeCaptureHint(const Picture& cameraPicture);
    VisionRewardVideo* rewardVideo();

    Languages* lang = nullptr;
    core::SocketIOComponent* socket = nullptr;
    VisionRewardVideo* adMob_Manager = nullptr;
    std::unique_ptr<VideoCamera> webcamTexture;
    std::vector<std::pair<std::string, std::string>> headers;

    Node* playSoundButton = nullptr;
    Node* takePhotoButton = nullptr;
    std::array<Text*, kMaxWords> targetText{};
    std::array<Text*, kMaxWords> nativeText{};
    AudioSource* audioSource = nullptr;
    std::string shotAudio = "SoundEffects/cameraShutter";
    std::string wrongSound = "SoundEffects/wrongAnswer";
    std::array<Node*, 3> batteries_{};
    wordsky::Image* cameraView = nullptr;
    Node* captureHint_ = nullptr;
    Text* pageIndicator_ = nullptr;
    std::pair<int, int> hintFor_{0, 0};
    wordsky::Image* MainImage = nullptr;
    wordsky::Image* shareIMG = nullptr;
    Pager* scrollSnap = nullptr;
    Node* shareSettingsPanel = nullptr;
    Node* pleaseWait = nullptr;
    Node* sharePanel = nullptr;
    Text* shareTranslateText = nullptr;
    Text* shareNativeText = nullptr;

    net::HttpClient http_;
    /// Counts the photos of this visit; a reply or a download of an earlier photo is dropped.
    std::uint64_t photo_ = 0;
    std::optional<double> waitingForPictureSince_;
    std::vector<DefinatedWords> results_;
    /// The frame a share was asked in; its screenshot is taken once that frame is drawn.
    std::optional<std::uint64_t> shareAskedInFrame_;
    bool soundGrey_ = true;
};

}  // namespace wordsky
