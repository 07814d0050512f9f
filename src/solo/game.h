#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/controller.h"
#include "platform/admob_manager.h"
#include "solo/flying_pictures.h"

namespace wordsky {

class Animator;
class AudioSource;
class Image;
class Languages;
class Node;
class Slider;
class Text;
class WordsSystem;
namespace core {
class SocketIOComponent;
}

/// The single-player screen ("Game"): one episode of rounds in which three pictures fly up
/// from the bottom and the player taps the one that shows the spoken target word. A word is
/// learned after two correct answers to it in a row; the episode is won when every word is
/// learned and lost when the three hearts are gone. Fast answers earn more points, the
/// hearts left are the stars, and after a loss a rewarded video buys one more heart.
///
/// Keyboard: 1, 2 and 3 answer with the pictures from left to right, Space says the word
/// again, Escape pauses and resumes.
class Game : public Controller, public ExtraHealthReceiver {
  public:
    /// Correct answers in a row that learn a word.
    static constexpr int kAnswersToLearn = 2;
    static constexpr int kHearts = 3;
    /// Seconds from an answer to the next round: after a correct one, and after a wrong one
    /// or a miss (the correct word is said again from 1 s on).
    static constexpr float kWaitAfterCorrect = 1.5f;
    static constexpr float kWaitAfterWrong = 3.0f;
    static constexpr float kReplayAfter = 1.0f;
    static constexpr float kGravityScale = 0.2f;
    static constexpr int kTeviPuanPerHeart = 50;

    std::string typeName() const override { return "Game"; }
    void registerOperations(OperationTable& table) override;
    void bindNodes(const NodeBinder& nodes) override;
    void start() override;
    void update() override;
    std::optional<std::string> runScriptStep(const std::string& command, const std::string& args,
                                             PlayerActions& actions) override;

    // Operations of the screen's controls.
    void pauseButton();
    void playButton();
    void replayButton();
    void nextButton();
    void homeButton();
    void soundChangeBar();
    void musicChangeBar();
    void settingsButton() {}
    void videoAndResumeBtn();

    /// The extra-heart video was watched: one more heart, the end popup closes, play goes on.
    void addExtraHealth() override;

    // The steps of a round.
    void ImgReset();
    void RandomWord();
    void ImgClicked(int clickPlace);
    void scoreAdd();
    void heartRemove();
    void heartAdd();
    void kelimeDogruEffect();
    void kelimeYanlisEffect();
    void gameOverTrue();
    void gameOverFalse();

    // Play state, readable by tests.
    std::int32_t selectedEpisodeID = -1;
    std::vector<std::int32_t> orjKelimeler;
    std::vector<std::int32_t> kelimeler;
    std::vector<int> wordTrue;
    int heart = kHearts;
    int score = 0;
    float waitTime = 0.0f;
    float toplamSure = 0.0f;
    int truePlace = -1;
    std::int32_t rand = 0;
    std::int32_t rand_img1 = 0;
    std::int32_t rand_img2 = 0;
    int randKelimeNumber = -1;
    std::int32_t dogruKelimeID = -1;
    bool sonCevapYanlisti = false;
    bool cevapYanlistiGosterildi = false;
    bool isPaused = false;
    bool gameOver = false;
    bool firstRound = true;
    bool wordTextPlay = true;
    std::string yanlisOlursaDogruSes;

    /// A round is in flight: the pictures were launched and not answered yet.
    bool roundInFlight() const { return !wordTextPlay && !gameOver; }
    /// The picture at place 1 to 3.
    Node& picture(int place) const { return *pictures_.at(place).node; }
    /// A world point where a tap answers with the picture at `place` (FlyingPictures).
    std::optional<Vec2> tapPointOf(int place) const { return pictures_.tapPointOf(world(), place); }

  private:
    /// Reads the episode; false (after one log line) when it cannot be played.
    bool loadEpisode();
    void startRound();
    void checkInput();
    void checkKeys();
    void showInfoCard(bool correct);
    void emitAnswer(bool correct);
    void openEndPopup(const std::string& titleKey);
    void showEarnedStars();
    void playStar(Node* star, const char* state);
    std::string pictureOf(std::int32_t wordId) const;
    void setVolumes(float sound);

    Languages* lang_ = nullptr;
    WordsSystem* wordsSystem_ = nullptr;
    core::SocketIOComponent* socket_ = nullptr;
    AdMob_Manager* admob_ = nullptr;
    AudioSource* mainMusicSource_ = nullptr;

    FlyingPictures pictures_;
    /// The pictures' growth, one animator each.
    std::array<Animator*, 3> growth_{};
    std::vector<std::int32_t> distractors_;
    Text* wordText_ = nullptr;
    Text* scoreText_ = nullptr;
    AudioSource* textSound_ = nullptr;
    AudioSource* effectSound_ = nullptr;
    std::string correct_, incorrect_, victorySound_, loserSound_, starSound_;
    Node* infoCard_ = nullptr;
    Image* infoCardFace_ = nullptr;
    Text* nativeLanguageWord_ = nullptr;
    Image* wordImage_ = nullptr;
    Image* trueCardSprite_ = nullptr;
    Image* wrongCardSprite_ = nullptr;
    std::array<Node*, 3> stars_{};
    Node* winPopup_ = nullptr;
    Node* winPopupContainer_ = nullptr;
    Text* winPopupTitle_ = nullptr;
    Text* winPopupTimeText_ = nullptr;
    Text* winPopupScoreText_ = nullptr;
    Text* winPopupTeviPuanText_ = nullptr;
    std::array<Node*, 3> completedStars_{};
    Node* videoAndResumeButton_ = nullptr;
    Text* videoAndResumeLabel_ = nullptr;
    Node* pauseBg_ = nullptr;
    Node* pausePanel_ = nullptr;
    Slider* soundBar_ = nullptr;
    Slider* musicBar_ = nullptr;

    /// Earned stars of the end popup still to appear, one by one once no ad covers it.
    int starsToShow_ = 0;
    int starsShown_ = 0;
    double nextStarIn_ = 0.0;
};

}  // namespace wordsky
