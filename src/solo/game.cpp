/*
 * Plays an episode as a series of rounds. start loads the words; update waits out the pause after
 * an answer and calls startRound, and a tap, a digit key or a miss ends the round in ImgClicked,
 * which restarts the wait. The end of the game is found in RandomWord, when the next word is due.
 * wordTrue counts right answers by position in orjKelimeler, which keeps its order, while
 * kelimeler shrinks as words are learned. isPaused and gameOver hold back input and new rounds.
 */
#include "solo/game.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/game_events.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/scene_switch.h"
#include "core/socket_io_component.h"
#include "core/words_system.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/automation/script_runner.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "solo/solo_rules.h"
#include "solo/sprite_touch.h"

namespace wordsky {
namespace {

/// Seconds between two stars of the end popup, and before the first.
constexpr double kStarInterval = 0.35;
constexpr double kFirstStarDelay = 0.4;

// Does nothing for a null node or one without an animator, so callers need not check for either.
void play(Node* node, const char* state) {
    if (auto* animator = node ? node->getComponent<Animator>() : nullptr) animator->play(state);
}

/// Shows `node` and plays its opening animation.
void open(Node* node, const char* state) {
    node->setActive(true);
    play(node, state);
}

void copyFace(const Image& face, Image& target) {
    target.setSprite(face.sprite());
    target.setColor(face.color());
}

}  // namespace

// The operations capture this, so they must not run after the screen is gone.
void Game::registerOperations(OperationTable& t) {
    t.add("pauseButton", [this] { pauseButton(); });
    t.add("playButton", [this] { playButton(); });
    t.add("replayButton", [this] { replayButton(); });
    t.add("nextButton", [this] { nextButton(); });
    t.add("homeButton", [this] { homeButton(); });
    t.add("soundChangeBar", [this] { soundChangeBar(); });
    t.add("musicChangeBar", [this] { musicChangeBar(); });
    t.add("settingsButton", [this] { settingsButton(); });
    t.add("videoAndResumeBtn", [this] { videoAndResumeBtn(); });
}

void Game::bindNodes(const NodeBinder& nodes) {
    pictures_.bind(nodes);
    // These animators sit on the same nodes that pictures_ has just bound; they are kept apart
    // because only this class switches the growth.
    for (int place = 1; place <= 3; ++place)
        growth_[place - 1] = &nodes.require<Animator>("Img" + std::to_string(place));
    wordText_ = &nodes.require<Text>("wordText");
    scoreText_ = &nodes.require<Text>("scoreText");
    textSound_ = &nodes.require<AudioSource>("textSound");
    effectSound_ = &nodes.require<AudioSource>("effectSound");
    // Only the clips of these sources are kept. They all play through effectSound_, so setVolumes
    // reaches them by setting that one source.
    correct_ = nodes.require<AudioSource>("correct").clip();
    incorrect_ = nodes.require<AudioSource>("incorrect").clip();
    victorySound_ = nodes.require<AudioSource>("victorySound").clip();
    loserSound_ = nodes.require<AudioSource>("loserSound").clip();
    // This sound is optional: without it the clip stays empty and the stars appear in silence.
    if (auto* star = nodes.optional<AudioSource>("starSound")) starSound_ = star->clip();

    infoCard_ = &nodes.require("InfoCard");
    infoCardFace_ = &nodes.require<Image>("InfoCard");
    nativeLanguageWord_ = &nodes.require<Text>("Canvas/InfoCard/NativeLanguageWord");
    wordImage_ = &nodes.require<Image>("Canvas/InfoCard/Word_Image");
    trueCardSprite_ = &nodes.require<Image>("trueCardSprite");
    wrongCardSprite_ = &nodes.require<Image>("wrongCardSprite");
    for (int i = 0; i < 3; ++i) {
        stars_[i] = &nodes.require("star" + std::to_string(i + 1));
        completedStars_[i] = &nodes.require("completedStar" + std::to_string(i + 1));
    }

    winPopup_ = &nodes.require("winPopup");
    winPopupContainer_ = &nodes.require("FrontCanvas/winPopup/Container");
    winPopupTitle_ = &nodes.require<Text>("FrontCanvas/winPopup/Container/Title/Text");
    winPopupTimeText_ = &nodes.require<Text>("winPopupTimeText");
    winPopupScoreText_ = &nodes.require<Text>("winPopupScoreText");
    winPopupTeviPuanText_ = &nodes.require<Text>("winPopupTeviPuanText");
    videoAndResumeButton_ = &nodes.require("videoAndResumeButton");
    videoAndResumeLabel_ = videoAndResumeButton_->getComponentInChildren<Text>(true);
    pauseBg_ = &nodes.require("pauseBg");
    pausePanel_ = &nodes.require("pausePanel");
    soundBar_ = &nodes.require<Slider>("soundBar");
    musicBar_ = &nodes.require<Slider>("musicBar");
}

// ---- Creation ----

void Game::start() {
    World& w = world();
    Prefs& prefs = w.prefs();
    // 1. A round needs no touch for seconds at a time; the screen must stay on.
    w.device().setSleepTimeout(-1);
    // 2. The services.
    lang_ = &service<Languages>();
    wordsSystem_ = &service<WordsSystem>();
    socket_ = &service<core::SocketIOComponent>();
    admob_ = &service<AdMob_Manager>();
    // The music source may be absent; the pointer then stays as it was, and musicChangeBar checks
    // it before use.
    if (Node* music = w.findByName("mainMusicSource"))
        mainMusicSource_ = music->getComponent<AudioSource>();
    soundBar_->setValue(prefGet(prefs, pref::soundVolume), false);
    musicBar_->setValue(prefGet(prefs, pref::musicVolume), false);

    // 3. The episode.
    selectedEpisodeID = prefGet(prefs, pref::selectedEpisodeID);
    if (!loadEpisode()) {
        // Nothing to play: back to the menu rather than a round that never starts.
        switchScene(w, scene::MainMenu);
        return;
    }

    // 4. Play runs.
    isPaused = false;
    // Needed after a replay from the pause panel: pauseButton set the scale to 0 and replayButton
    // switches the scene without restoring it.
    w.clock().setTimeScale(1.0);
    setVolumes(prefGet(prefs, pref::soundVolume));
    // 5, 6.
    ImgReset();
    for (Node* star : completedStars_) play(star, "StarAnimReverse");
    // 7.
    admob_->requestGameEnd();
    admob_->requestSingleExtraHealth();
}

bool Game::loadEpisode() {
    const WordDatabase& words = wordsSystem_->database();
    if (auto why = whyEpisodeUnplayable(words, selectedEpisodeID)) {
        log().warn("Game: cannot play: {}", *why);
        return false;
    }
    orjKelimeler = wordsSystem_->getEpisodeWords(selectedEpisodeID);
    distractors_ = distractorPool(words, orjKelimeler);
    if (distractors_.empty()) {
        log().warn("Game: cannot play episode {}: the database has fewer than three words",
                   selectedEpisodeID);
        return false;
    }
    // kelimeler begins as a full copy and loses learned words; orjKelimeler stays complete,
    // because wordTrue is indexed by it.
    kelimeler = orjKelimeler;
    wordTrue.assign(orjKelimeler.size(), 0);
    log().info("Kelime Sayısı: {}", orjKelimeler.size());
    log().info("{}", selectedEpisodeID);
    for (std::int32_t id : orjKelimeler) log().info("{}", id);
    return true;
}

// ---- Every frame ----

void Game::update() {
    // Scaled time: while the pause holds the scale at 0, neither the playing time nor waitTime
    // advances.
    const float dt = static_cast<float>(world().clock().deltaTime());
    // 1. Playing time.
    if (!isPaused && !gameOver) toplamSure += dt;
    // Must stay above the return for gameOver, since the stars and the video button belong to the
    // end popup.
    showEarnedStars();
    // 2.
    if (gameOver || orjKelimeler.empty()) return;
    // 3.
    checkKeys();
    checkInput();
    // 4.
    waitTime += dt;
    // 5. The wait between rounds; after a wrong answer the correct word is said again.
    if (sonCevapYanlisti) {
        // Within this window the right word is spoken once; the flag stops it from starting again
        // on each frame.
        if (waitTime > kReplayAfter && waitTime < kWaitAfterWrong) {
            if (!cevapYanlistiGosterildi) effectSound_->playOneShot(yanlisOlursaDogruSes);
            cevapYanlistiGosterildi = true;
            return;
        }
        if (!(waitTime > kWaitAfterWrong)) return;
        // The long wait is over. From the next frame on the shorter branch applies, so the check
        // is not repeated during the flight.
        sonCevapYanlisti = false;
    } else if (!(waitTime > kWaitAfterCorrect)) {
        return;
    }
    // 6. A new round, or a miss when all three pictures fell back.
    if (!pictures_.grown()) {
        if (wordTextPlay) startRound();
        return;
    }
    // A miss goes through the same path as an answer: -1 equals no place, so it counts as wrong
    // and costs a heart.
    if (pictures_.allFell()) ImgClicked(-1);
}

void Game::startRound() {
    RandomWord();
    // Before the first round no answer has opened the card, so there is nothing to close.
    if (!firstRound) play(infoCard_, "CloseCard");
    // RandomWord may have ended the game. Leaving here keeps wordTextPlay true, so a game
    // continued by addExtraHealth starts a fresh round by itself.
    if (isPaused || gameOver) return;
    firstRound = false;
    wordText_->node().setActive(true);
    wordTextPlay = false;
    textSound_->play();
    pictures_.launch(world().random(), kGravityScale);
    for (Animator* growth : growth_) growth->setBool("play", true);
}

// The reset sets the scale to zero, so grown() turns false and update can see that a new round is
// due.
void Game::ImgReset() {
    for (Animator* growth : growth_) growth->setBool("play", false);
    pictures_.reset(world().random());
}

void Game::RandomWord() {
    // 1, 2: the end of the game comes when the next round would start.
    if (heart == 0) gameOverFalse();
    // After a loss the code goes on and still draws a word; startRound then stops, because the end
    // popup has set isPaused and gameOver.
    if (kelimeler.empty()) {
        gameOverTrue();
        return;
    }
    Random& random = world().random();
    // The draw below repeats until it meets an unlearned word, so it may start only when there is
    // one.
    const bool anyUnlearned = std::any_of(kelimeler.begin(), kelimeler.end(), [&](std::int32_t id) {
        auto at = std::find(orjKelimeler.begin(), orjKelimeler.end(), id);
        return wordTrue[at - orjKelimeler.begin()] < kAnswersToLearn;
    });
    if (!anyUnlearned) {
        // Cannot happen while learned words leave the list; never spin on it.
        gameOverTrue();
        return;
    }
    // 3. The target: an unlearned word, at its first place in the episode's list.
    do {
        // A word listed twice shares one counter, that of its first position: in the list 5, 8, 5
        // both fives count in wordTrue[0].
        const std::int32_t id = kelimeler[random.range(0, static_cast<int>(kelimeler.size()))];
        randKelimeNumber = static_cast<int>(
            std::find(orjKelimeler.begin(), orjKelimeler.end(), id) - orjKelimeler.begin());
    } while (wordTrue[randKelimeNumber] == kAnswersToLearn);
    rand = orjKelimeler[randKelimeNumber];
    // 4. Two other words, learned ones included; the three differ.
    const int pool = static_cast<int>(distractors_.size());
    // Both loops end only if the pool offers two words besides the target; loadEpisode refuses an
    // episode whose pool comes back empty.
    do {
        rand_img1 = distractors_[random.range(0, pool)];
    } while (rand_img1 == rand);
    do {
        rand_img2 = distractors_[random.range(0, pool)];
    } while (rand_img2 == rand || rand_img2 == rand_img1);
    // 5 to 8.
    const Word& target = wordsSystem_->getWord(rand);
    const LanguageChoice& choice = lang_->choice();
    wordText_->setText(choice.getWordTargetLanguage(target));
    // Gives 1, 2 or 3; the upper bound is excluded, as in the index draws above.
    truePlace = random.range(1, 4);
    const std::int32_t others[2] = {rand_img1, rand_img2};
    // other advances only at the wrong places. With truePlace 2, place 1 shows rand_img1, place 2
    // the target and place 3 rand_img2.
    for (int place = 1, other = 0; place <= 3; ++place) {
        const std::int32_t shown = place == truePlace ? rand : others[other++];
        FlyingPictures::Picture& p = pictures_.at(place);
        p.sprite->setSprite(pictureOf(shown));
        p.touch->wordID = shown;
    }
    const std::string language{choice.getLanguageName(choice.targetLanguage())};
    // The clip is named after the English word and the target language: "apple" with the language
    // name "German" gives "Words/Sounds/apple/apple_German". It is kept in a member because update
    // says the word again after a wrong answer.
    yanlisOlursaDogruSes = "Words/Sounds/" + target.english + "/" + target.english + "_" + language;
    textSound_->setClip(yanlisOlursaDogruSes);
    dogruKelimeID = rand;
}

// Pictures are filed under the English word, whatever languages the player has chosen.
std::string Game::pictureOf(std::int32_t wordId) const {
    return "Words/Images/" + wordsSystem_->getWord(wordId).english;
}

// ---- Input ----

void Game::checkInput() {
    if (isPaused) return;
    Input& input = world().input();
    // The pointer counts as the first touch too, so one press answers once.
    const auto& touches = input.touches();
    // Only the first touch can answer; further fingers are ignored.
    if (!touches.empty() && touches.front().phase == TouchPhase::Began) {
        if (const int place = pictures_.placeAt(world(), touches.front().position)) {
            ImgClicked(place);
            return;
        }
    }
    if (input.pointerPressedThisFrame()) {
        if (const int place = pictures_.placeAt(world(), input.pointerPosition()))
            ImgClicked(place);
    }
}

void Game::checkKeys() {
    Input& input = world().input();
    if (input.keyPressedThisFrame(Key::Escape)) {
        // Escape is handled before the pause check, since it must also end a pause. The return
        // keeps a digit pressed in the same frame from answering.
        isPaused ? playButton() : pauseButton();
        return;
    }
    if (isPaused) return;
    if (input.keyPressedThisFrame(Key::Space) && dogruKelimeID >= 0) textSound_->play();
    // A digit names a place without touching a picture, so it needs this check, or it would answer
    // between two rounds.
    if (!roundInFlight()) return;
    const Key keys[3] = {Key::Digit1, Key::Digit2, Key::Digit3};
    for (int place = 1; place <= 3; ++place) {
        if (input.keyPressedThisFrame(keys[place - 1])) {
            ImgClicked(place);
            return;
        }
    }
}

// ---- Answers ----

void Game::ImgClicked(int clickPlace) {
    if (randKelimeNumber < 0) return;  // no round has started: nothing to answer
    // Parking the pictures first takes them out of the flight, so the same round cannot be
    // answered twice.
    ImgReset();
    const bool correct = clickPlace == truePlace;
    if (correct) {
        kelimeDogruEffect();
        effectSound_->playOneShot(correct_);
        // Must come before waitTime is set to zero below, because the points depend on it.
        scoreAdd();
        // At the last needed answer the word leaves kelimeler in all its occurrences. An emptied
        // list is noticed by RandomWord, which then declares the victory.
        if (++wordTrue[randKelimeNumber] == kAnswersToLearn && !kelimeler.empty()) {
            std::vector<std::int32_t> left;
            for (std::int32_t id : kelimeler) {
                if (id != rand) left.push_back(id);
            }
            kelimeler = std::move(left);
        }
        sonCevapYanlisti = false;
    } else {
        effectSound_->playOneShot(incorrect_);
        kelimeYanlisEffect();
        // Losing the last heart does not end the game here. RandomWord sees it when the next round
        // is due, so the card and the repeated word still reach the player.
        heartRemove();
        scoreText_->setText(std::to_string(score));
        // One wrong answer wipes the word's progress: it takes kAnswersToLearn right answers in a
        // row to learn it.
        wordTrue[randKelimeNumber] = 0;
        sonCevapYanlisti = true;
        cevapYanlistiGosterildi = false;
    }
    // Sent while rand still names the word just asked; the next round overwrites it.
    emitAnswer(correct);
    waitTime = 0.0f;
    wordText_->node().setActive(false);
    // Lets update start the next round once the wait is over.
    wordTextPlay = true;
}

void Game::emitAnswer(bool correct) {
    // Offline answers are not kept: the server counts what it hears.
    if (socket_->IsConnected()) socket_->Emit(core::events::soloAnswer(correct, rand));
}

void Game::scoreAdd() {
    // waitTime runs from the previous answer, not from the launch, so the pause between the rounds
    // is part of the time that is scored.
    const int points = pointsForAnswer(waitTime);
    score += points;
    scoreText_->setText(std::to_string(score));
    log().info("Puan eklendi: {}", points);
}

void Game::heartRemove() {
    // Going from 3 hearts to 2 plays the third star, stars_[2]. Outside 1 to 3 the count still
    // changes, but there is no star to animate.
    const int before = heart--;
    if (before >= 1 && before <= 3) play(stars_[before - 1], "StarAnimReverse");
}

void Game::heartAdd() {
    // The mirror of heartRemove: going from 0 to 1 brings back the first star.
    const int before = heart++;
    if (before >= 0 && before <= 2) play(stars_[before], "StarAnim");
}

void Game::kelimeDogruEffect() {
    showInfoCard(true);
}

void Game::kelimeYanlisEffect() {
    showInfoCard(false);
}

void Game::showInfoCard(bool correct) {
    if (isPaused) return;
    // Shows the word that was asked, not the one tapped, so a wrong answer also teaches the right
    // picture.
    const Word& word = wordsSystem_->getWord(dogruKelimeID);
    nativeLanguageWord_->setText(lang_->choice().getWordNativeLanguage(word));
    wordImage_->setSprite(pictureOf(dogruKelimeID));
    copyFace(correct ? *trueCardSprite_ : *wrongCardSprite_, *infoCardFace_);
    open(infoCard_, "OpenCard");
}

// ---- The end ----

void Game::openEndPopup(const std::string& titleKey) {
    pauseBg_->setActive(true);
    // Only the flags stop play; unlike pauseButton, this leaves the time scale as it is.
    isPaused = true;
    gameOver = true;
    // A started second counts as a whole one: 61.2 seconds are shown as 62.
    winPopupTimeText_->setText(timeConvert(static_cast<int>(std::ceil(toplamSure))));
    winPopupScoreText_->setText(std::to_string(score));
    winPopupTitle_->setText(std::string(trimWhiteSpace(lang_->GetText(titleKey))));
    winPopup_->setActive(true);
    open(winPopupContainer_, "OpenPopup");
}

void Game::gameOverTrue() {
    // A won game has no use for an extra life, so the video offer goes.
    videoAndResumeButton_->setActive(false);
    openEndPopup("victory");
    winPopupTeviPuanText_->setText(std::to_string(heart * kTeviPuanPerHeart));
    // The earned stars appear one by one, once no ad covers the popup.
    starsToShow_ = std::clamp(heart, 0, 3);
    starsShown_ = 0;
    // With 2 hearts left the first star comes after 0.4 seconds and the second 0.35 seconds later.
    nextStarIn_ = kFirstStarDelay;
    // A victory won offline is not reported. Both numbers are sent as text.
    if (socket_->IsConnected()) {
        socket_->Emit("episodeComplete",
                      nlohmann::json{{"episodeID", std::to_string(selectedEpisodeID)},
                                     {"star", std::to_string(heart)}});
    }
    effectSound_->playOneShot(victorySound_);
    admob_->showGameEnd();
    socket_->ReloadTeviPuanAndRuby();
    log().info("Oyun Bitti - Kazandın!");
}

// Reports no completed episode and leaves the video button in place: with heart at 0 and gameOver
// set, showEarnedStars keeps that button up to date.
void Game::gameOverFalse() {
    openEndPopup("lose");
    winPopupTeviPuanText_->setText("0");
    effectSound_->playOneShot(loserSound_);
    admob_->showGameEnd();
    socket_->ReloadTeviPuanAndRuby();
    log().info("Oyun Bitti - Kaybettin!");
}

void Game::showEarnedStars() {
    if (gameOver && heart == 0 && videoAndResumeButton_->activeInHierarchy()) {
        // The video button says whether there is a video to watch.
        const sdk::AdState state = admob_->state(AdMob_Manager::Placement::SingleExtraHealth);
        // The button can be pressed only while a video is ready; the label tells a failed load
        // from one still under way.
        const bool loaded = state == sdk::AdState::Loaded;
        if (auto* button = videoAndResumeButton_->getComponent<Button>())
            button->setInteractable(loaded);
        if (videoAndResumeLabel_) {
            const char* key = loaded                                ? "extraHeart"
                              : state == sdk::AdState::FailedToLoad ? "videoUnavailable"
                                                                    : "videoLoading";
            videoAndResumeLabel_->setText(lang_->GetText(key));
        }
    }
    // While an ad is showing the delay does not run either, so no star is missed behind it.
    if (starsShown_ >= starsToShow_ || admob_->adShowing()) return;
    // Unscaled, so the stars do not depend on the game's time scale.
    nextStarIn_ -= world().clock().unscaledDeltaTime();
    if (nextStarIn_ > 0) return;
    play(completedStars_[starsShown_++], "StarAnim");
    if (!starSound_.empty()) effectSound_->playOneShot(starSound_);
    nextStarIn_ = kStarInterval;
}

// Takes back the end popup after a loss. The heart must be added before play goes on, or
// RandomWord would find 0 again and end the game at once.
void Game::addExtraHealth() {
    heartAdd();
    pauseBg_->setActive(false);
    isPaused = false;
    gameOver = false;
    play(winPopupContainer_, "ClosePopup");
    log().info("Oyun Devam Ediyor!");
}

// ---- Controls ----

void Game::pauseButton() {
    // The end popup uses the same background and the same isPaused flag, so resuming here would
    // let play go on behind it.
    if (gameOver) return;
    pauseBg_->setActive(true);
    open(pausePanel_, "OpenPopup");
    // Freezes waitTime too, so a pause neither costs points nor shortens the wait.
    world().clock().setTimeScale(0.0);
    isPaused = true;
}

void Game::playButton() {
    if (gameOver) return;
    pauseBg_->setActive(false);
    play(pausePanel_, "ClosePopup");
    world().clock().setTimeScale(1.0);
    isPaused = false;
}

// The episode id is still in the preferences, so the new screen loads the same episode.
void Game::replayButton() {
    switchScene(world(), scene::Game);
}

void Game::nextButton() {
    switchScene(world(), scene::MainMenu);
}

void Game::homeButton() {
    switchScene(world(), scene::MainMenu);
}

// Speech and effects share one setting; the music has its own.
void Game::setVolumes(float sound) {
    effectSound_->setVolume(sound);
    textSound_->setVolume(sound);
}

void Game::soundChangeBar() {
    const float value = soundBar_->value();
    setVolumes(value);
    prefSet(world().prefs(), pref::soundVolume, value);
}

void Game::musicChangeBar() {
    const float value = musicBar_->value();
    prefSet(world().prefs(), pref::musicVolume, value);
    // The preference is saved even when there is no music source to adjust.
    if (mainMusicSource_) mainMusicSource_->setVolume(value);
}

// Only shows the video; no heart is added at this point.
void Game::videoAndResumeBtn() {
    admob_->showSingleExtraHealth();
}

// ---- Automation ----

std::optional<std::string> Game::runScriptStep(const std::string& command, const std::string& args,
                                               PlayerActions& actions) {
    // "answer right" or "answer wrong": waits for the next round in flight and taps the
    // picture of the spoken word, or another one, as a player who knows the word would.
    if (command != "answer") return std::nullopt;
    if (args != "right" && args != "wrong") return "answer needs right or wrong";
    ScriptHost& host = actions.host();
    // Each host step can close this screen and destroy the object. After a step the token must be
    // checked before a member is read.
    const auto alive = lifetime();
    // Unscaled time, so the limit also runs out while the game is paused. The two loops share the
    // one limit of 15 seconds.
    const double until = host.world().clock().unscaledTime() + 15.0;
    // Grown pictures: the ones a player sees well enough to choose.
    while (!(roundInFlight() && picture(1).scale.x >= 0.9f)) {
        if (gameOver) return "the game is over";
        if (host.world().clock().unscaledTime() >= until) return "no round came within 15 s";
        host.step();
        if (alive.expired()) return "the game screen closed";
    }
    // The wrong choice is the next place, wrapping round: 1 gives 2, 2 gives 3 and 3 gives 1.
    const int place = args == "wrong" ? truePlace % 3 + 1 : truePlace;
    // Where the picture shows: a tap on its neighbour lying over it would answer wrong.
    std::optional<Vec2> at = tapPointOf(place);
    while (!at) {
        if (host.world().clock().unscaledTime() >= until) return "the picture stays covered";
        host.step();
        if (alive.expired()) return "the game screen closed";
        // The pictures keep moving during the wait, so the round can be missed before a free spot
        // appears.
        if (!roundInFlight()) return "the round ended before the picture showed";
        at = tapPointOf(place);
    }
    return actions.tapWorld(*at);
}

}  // namespace wordsky
