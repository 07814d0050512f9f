#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/popup.h"
#include "engine/controller.h"
#include "net/socket_io_event.h"
#include "solo/flying_pictures.h"

namespace wordsky {

class AdMob_Manager;
class Animator;
class AudioSource;
class Image;
class Languages;
class Node;
class Slider;
class Text;
class WordsSystem;
struct GameOverResult;
namespace core {
class SocketIOComponent;
}

/// The duel screen ("GameMulti"): one online duel that the server drives from the countdown
/// to "gameOver". Both players see the same spoken word and three pictures that rise and fall;
/// this screen reports the player's pick (or the miss when the pictures fall back), shows the
/// server's verdict on the information card and stops the game clock until the next word.
/// Jokers hinder the opponent (dimming, freezing the pictures, more time), emojis pop up on
/// either side, and the result panel closes the duel.
///
/// The connection is watched here rather than by the watchdog: a drop pauses the duel with the
/// waiting popup, a reconnection logs in again and asks to go on, and a server that stays away
/// for kServerGoneSeconds ends in the not-connected popup and the way back to the splash.
///
/// Keyboard: 1, 2, 3 pick the pictures from left to right (or hit their ice), J opens the joker
/// box, E the emoji box, Escape opens and closes the pause panel.
class GameMulti : public Controller {
  public:
    /// Seconds an emoji stays on a side, on the game clock.
    static constexpr double kEmojiSeconds = 2.0;
    /// Scale of the ice over a frozen picture.
    static constexpr float kIceScale = 1.85f;
    /// Taps on one place's ice before the next one breaks all of it.
    static constexpr int kIceHitsBeforeBreak = 3;
    /// Seconds the waiting popup starts from.
    static constexpr int kWaitSeconds = 15;
    /// Latency at which the probe's text turns red, in milliseconds.
    static constexpr int kSlowLatencyMs = 150;
    /// Real seconds without a connection after which the server counts as gone: its own wait
    /// for a missing player (15 s) and a margin for the reconnection.
    static constexpr double kServerGoneSeconds = 25.0;

    std::string typeName() const override { return "GameMulti"; }
    void registerOperations(OperationTable& table) override;
    void bindNodes(const NodeBinder& nodes) override;
    void start() override;
    void update() override;
    std::optional<std::string> runScriptStep(const std::string& command, const std::string& args,
                                             PlayerActions& actions) override;

    // --- Server events (the 26 of the duel, and the rematch's start) ---
    void SocketOpen(const net::SocketIOEvent& e);
    void SocketClose(const net::SocketIOEvent& e);
    void SocketPong(const net::SocketIOEvent& e);
    void SocketTimeLeft(const net::SocketIOEvent& e);
    void SocketNowScore(const net::SocketIOEvent& e);
    void SocketGo3(const net::SocketIOEvent& e);
    void SocketGo2(const net::SocketIOEvent& e);
    void SocketGo1(const net::SocketIOEvent& e);
    void SocketGo(const net::SocketIOEvent& e);
    void SocketStart(const net::SocketIOEvent& e);
    void SocketNewWord(const net::SocketIOEvent& e);
    void SocketEarnSuccessWord(const net::SocketIOEvent& e);
    void SocketEarnFailWord(const net::SocketIOEvent& e);
    void SocketEarnTimeoutWord(const net::SocketIOEvent& e);
    void SocketGamePause(const net::SocketIOEvent& e);
    void SocketOpponentWaitingCountDown(const net::SocketIOEvent& e);
    void SocketGameResume(const net::SocketIOEvent& e);
    void SocketLoginResponse(const net::SocketIOEvent& e);
    void SocketGameAlreadyOver(const net::SocketIOEvent& e);
    void SocketUserProfile(const net::SocketIOEvent& e);
    void SocketEkranKarartma(const net::SocketIOEvent& e);
    void IceJoke(const net::SocketIOEvent& e);
    void SocketSureUzat(const net::SocketIOEvent& e);
    void SocketTakeEmoji(const net::SocketIOEvent& e);
    void SocketGameOver(const net::SocketIOEvent& e);
    void SocketSuccessRequestSend(const net::SocketIOEvent& e);
    /// A rematch accepted on the result panel: the next duel opens at once.
    void SocketGameStart(const net::SocketIOEvent& e);

    // --- Controls ---
    void pauseButton();
    void playButton();
    void soundChangeBar();
    void musicChangeBar();
    void pauseHomeButton();
    void jokerOpenClose();
    void emojiOpenClose();
    void OzelGuc_EkranKarartma();
    void OzelGuc_KelimeBuz();
    void OzelGuc_SureUzat();
    void sendEmoji(int emojiId);
    void homeButton();
    void nextButton();
    void sendRevenge();
    void sendFriendRequest();

    // --- The steps of a round ---
    void showNewWord(std::int32_t word1, std::int32_t word2, std::int32_t word3);
    void ImgReset();
    void ImgClicked(std::int32_t wordId);
    void IceClicked(int placeNumber);
    void ClearIceJoke();
    void checkPing();

    // State, readable by tests.
    bool gameStarted = false;
    bool isPaused = false;
    bool isTouchableWord = true;
    bool wordClickedWaitResponse = true;
    bool isAnswered = false;
    bool firstRound = true;
    bool gameOver = false;
    std::int32_t truePlace = -1;
    std::int32_t dogruKelimeID = -1;
    double pingStartTime = 0.0;
    std::string deviceID;
    float speed = 0.5f;
    float growSpeed = 0.004f;
    float gravityNow = 0.2f;
    float forceUpPower = 0.0f;

    bool OzelGuc_EkranKarartmaUsed = false;
    bool OzelGuc_KelimeBuzUsed = false;
    bool OzelGuc_SureUzatUsed = false;
    bool isIced = false;
    std::int32_t iceShotCount1 = 0;
    std::int32_t iceShotCount2 = 0;
    std::int32_t iceShotCount3 = 0;
    bool player1IceFeelOpened = false;
    bool player2IceFeelOpened = false;
    bool player2ScreenDimmingFeelOpened = false;
    bool isJokerOpen = false;
    bool isEmojiOpen = false;

    /// The picture at place 1 to 3.
    Node& picture(int place) const { return *pictures_.at(place).node; }
    /// The waiting popup of this duel while it is on screen, else null.
    Node* opponentWaitingPopup() const { return waitingPopup_.get(); }
    /// The emoji sprites in id order.
    const std::vector<std::string>& emojiler() const { return emojiler_; }

  private:
    /// One side's emoji bubble and its pending close.
    struct EmojiSide {
        Node* bubble = nullptr;
        Image* picture = nullptr;
        std::uint64_t closeTimer = 0;
    };
    /// One joker: its button, used flag, event and how playing it looks on the opponent's side.
    enum class Joker { Dimming, Freeze, Time };

    void registerHandlers();
    void countdownStep(Node* face, const std::string& clip);
    /// Reads "word1" to "word3" raw; false (and one log line) when one does not parse.
    bool readWords(const net::SocketIOEvent& e, std::array<std::int32_t, 3>& words) const;
    void launchPictures();
    void touchCheck();
    void keyCheck();
    /// A tap on the picture at `place` (1 to 3): on its ice while frozen, else an answer.
    void pictureTapped(int place);
    /// The verdict's reset and effect; `face` is the card's background, `sandClock` whether the
    /// hourglass shows until the next word.
    void verdict(Image* face, bool showSandClock, const std::string& clip);
    void pause();
    /// The waiting text with `seconds` left.
    std::string waitingText(int seconds) const;
    void showWaitingPopup();
    void serverGone();

    // Jokers and emojis.
    bool& usedFlag(Joker joker);
    void playJoker(Joker joker);
    void closeJokerEffects();
    void allJokersUsedCheck();
    void showEmoji(EmojiSide& side, int emojiId);
    void hideJokerButton(Joker joker);

    // The end.
    void fillResultPanel(const GameOverResult& result);

    std::string portraitOf(const std::string& characterName) const;
    std::string pictureOf(std::int32_t wordId) const;
    void setVolumes(float sound);

    Languages* lang_ = nullptr;
    WordsSystem* wordsSystem_ = nullptr;
    core::SocketIOComponent* socket_ = nullptr;
    AdMob_Manager* admob_ = nullptr;
    AudioSource* mainMusicSource_ = nullptr;

    FlyingPictures pictures_;
    /// The ice over each picture, by place.
    std::array<Node*, 3> ice_{};
    Text* wordText_ = nullptr;
    Text* scoreText_ = nullptr;
    Text* rakipScoreText_ = nullptr;
    Text* pingText_ = nullptr;
    Text* timeText_ = nullptr;
    Text* yourName_ = nullptr;
    Text* rakipName_ = nullptr;
    Image* yourImage_ = nullptr;
    Image* rakipImage_ = nullptr;
    Node* infoCard_ = nullptr;
    Image* infoCardFace_ = nullptr;
    Text* nativeLanguageWord_ = nullptr;
    Image* wordImage_ = nullptr;
    Image* trueCardSprite_ = nullptr;
    Image* wrongCardSprite_ = nullptr;
    Image* timeoutCardSprite_ = nullptr;
    Node* countDown_ = nullptr;
    std::array<Node*, 4> countDownFaces_{};
    Node* sandClock_ = nullptr;
    Node* pauseBg_ = nullptr;
    Node* pausePanel_ = nullptr;
    Slider* soundBar_ = nullptr;
    Slider* musicBar_ = nullptr;
    Node* addFriendButton_ = nullptr;
    AudioSource* textSound_ = nullptr;
    AudioSource* effectSound_ = nullptr;
    AudioSource* lastFiveSecondSound_ = nullptr;
    std::string numberCountDown_, goCountDown_, correct_, incorrect_, iceHit_, iceBreak_,
        victorySound_, loserSound_;

    Node* jokerBTN_ = nullptr;
    Node* jokerBox_ = nullptr;
    std::array<Node*, 3> jokerButtons_{};
    Node* emojiBox_ = nullptr;
    Node* ekranKarartBG_ = nullptr;
    Node* player1JokerFeeling_ = nullptr;
    Node* player2JokerFeeling_ = nullptr;
    Node* extendTimeFeeling_ = nullptr;
    EmojiSide player1Emoji_;
    EmojiSide player2Emoji_;
    std::vector<std::string> emojiler_;

    Node* winnerLoserModal_ = nullptr;
    Image* player1Image_ = nullptr;
    Image* player2Image_ = nullptr;
    Node* player1Crown_ = nullptr;
    Node* player2Crown_ = nullptr;
    Text *player1True_ = nullptr, *player2True_ = nullptr, *player1False_ = nullptr,
         *player2False_ = nullptr, *player1Score_ = nullptr, *player2Score_ = nullptr,
         *player1Name_ = nullptr, *player2Name_ = nullptr, *player1LP_ = nullptr,
         *player2LP_ = nullptr, *player1TP_ = nullptr, *player2TP_ = nullptr;

    PopupRef waitingPopup_;
    /// The unscaled timer that gives the server up while the connection stays lost.
    std::uint64_t serverGoneTimer_ = 0;
    bool serverGonePopupShown_ = false;
};

}  // namespace wordsky
