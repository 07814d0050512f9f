/*
 * Runs the player's side of a two-player word duel: server events drive it, and each pick goes
 * back as an answer for the server to judge. A round opens in showNewWord(), which launches three
 * pictures; a tap, a key or their fall sends one answer, and the verdict clears them, stops the
 * clock and asks for the next word. Picks are gated by isPaused (server or connection),
 * isTouchableWord (the player's own panel) and wordClickedWaitResponse (an answer still owed).
 * Nodes must be bound before start(), which registers the handlers before it reports ready. A lost
 * connection pauses the duel and finally leads back to the splash scene.
 */
#include "duel/game_multi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "core/game_events.h"
#include "core/get_language_text.h"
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
#include "net/value_text.h"
#include "platform/admob_manager.h"
#include "solo/sprite_touch.h"

namespace wordsky {
namespace {

constexpr const char* kCountdownState = "3_2_1_GO";
constexpr Color kSlowLatency{0.9f, 0.2f, 0.2f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// A null node or one without an Animator is skipped, so callers need not check what they pass.
void play(Node* node, const char* state) {
    if (auto* animator = node ? node->getComponent<Animator>() : nullptr) animator->play(state);
}

/// Gives `target` the look of `face`: its picture and colour, and its number when it has one.
void showFace(Node& target, const Node& face) {
    if (auto* image = target.getComponent<Image>()) {
        if (auto* look = face.getComponent<Image>()) {
            image->setSprite(look->sprite());
            image->setColor(look->color());
        }
    }
    // The number is copied only when both nodes have one; a face without it leaves the target's
    // earlier text in place.
    Node* number = target.child("Number");
    Node* faceNumber = face.child("Number");
    if (number && faceNumber) {
        auto* text = number->getComponent<Text>();
        auto* faceText = faceNumber->getComponent<Text>();
        if (text && faceText) text->setText(faceText->text());
    }
}

}  // namespace

// The strings are independent of the method names, so renaming a method must leave its string
// unchanged. Of these operations only sendEmoji takes an argument.
void GameMulti::registerOperations(OperationTable& t) {
    t.add("pauseButton", [this] { pauseButton(); });
    t.add("playButton", [this] { playButton(); });
    t.add("soundChangeBar", [this] { soundChangeBar(); });
    t.add("musicChangeBar", [this] { musicChangeBar(); });
    t.add("pauseHomeButton", [this] { pauseHomeButton(); });
    t.add("jokerOpenClose", [this] { jokerOpenClose(); });
    t.add("emojiOpenClose", [this] { emojiOpenClose(); });
    t.add("OzelGuc_EkranKarartma", [this] { OzelGuc_EkranKarartma(); });
    t.add("OzelGuc_KelimeBuz", [this] { OzelGuc_KelimeBuz(); });
    t.add("OzelGuc_SureUzat", [this] { OzelGuc_SureUzat(); });
    t.add("sendEmoji", [this](int id) { sendEmoji(id); });
    t.add("homeButton", [this] { homeButton(); });
    t.add("nextButton", [this] { nextButton(); });
    t.add("sendRevenge", [this] { sendRevenge(); });
    t.add("sendFriendRequest", [this] { sendFriendRequest(); });
}

// Resolves the screen's elements once. `require` yields references, so the pointers stored here
// are not null and later code uses them without checks; an element that may be absent must not be
// bound this way.
void GameMulti::bindNodes(const NodeBinder& nodes) {
    pictures_.bind(nodes);
    for (int place = 1; place <= 3; ++place)
        ice_[place - 1] = &nodes.require("Ice" + std::to_string(place));
    wordText_ = &nodes.require<Text>("wordText");
    scoreText_ = &nodes.require<Text>("scoreText");
    rakipScoreText_ = &nodes.require<Text>("rakipScoreText");
    pingText_ = &nodes.require<Text>("pingText");
    timeText_ = &nodes.require<Text>("timeText");
    yourName_ = &nodes.require<Text>("yourName");
    rakipName_ = &nodes.require<Text>("rakipName");
    yourImage_ = &nodes.require<Image>("yourImage");
    rakipImage_ = &nodes.require<Image>("rakipImage");
    infoCard_ = &nodes.require("InfoCard");
    infoCardFace_ = &nodes.require<Image>("InfoCard");
    nativeLanguageWord_ = &nodes.require<Text>("Canvas/InfoCard/NativeLanguageWord");
    wordImage_ = &nodes.require<Image>("Canvas/InfoCard/Word_Image");
    trueCardSprite_ = &nodes.require<Image>("trueCardSprite");
    wrongCardSprite_ = &nodes.require<Image>("wrongCardSprite");
    timeoutCardSprite_ = &nodes.require<Image>("timeoutCardSprite");
    countDown_ = &nodes.require("CountDown");
    // The result is dropped on purpose: countdownStep() and SocketStart() use this Image without a
    // null check, so its presence is demanded here.
    nodes.require<Image>("CountDown");
    const char* faces[4] = {"Multiplayer_Countdown_3", "Multiplayer_Countdown_2",
                            "Multiplayer_Countdown_1", "Multiplayer_Countdown_Go"};
    for (int i = 0; i < 4; ++i) countDownFaces_[i] = &nodes.require(faces[i]);
    sandClock_ = &nodes.require("sandClock");
    pauseBg_ = &nodes.require("pauseBg");
    pausePanel_ = &nodes.require("pausePanel");
    soundBar_ = &nodes.require<Slider>("soundBar");
    musicBar_ = &nodes.require<Slider>("musicBar");
    addFriendButton_ = &nodes.require("addFriendButton");
    textSound_ = &nodes.require<AudioSource>("textSound");
    effectSound_ = &nodes.require<AudioSource>("effectSound");
    lastFiveSecondSound_ = &nodes.require<AudioSource>("lastFiveSecondSound");
    // From here on only the clip names are kept, because the sounds are played through the shared
    // effectSound_ rather than through these sources.
    numberCountDown_ = nodes.require<AudioSource>("numberCountDown").clip();
    goCountDown_ = nodes.require<AudioSource>("goCountDown").clip();
    correct_ = nodes.require<AudioSource>("correct").clip();
    incorrect_ = nodes.require<AudioSource>("incorrect").clip();
    iceHit_ = nodes.require<AudioSource>("iceHit").clip();
    iceBreak_ = nodes.require<AudioSource>("iceBreak").clip();
    victorySound_ = nodes.require<AudioSource>("victorySound").clip();
    loserSound_ = nodes.require<AudioSource>("loserSound").clip();

    jokerBTN_ = &nodes.require("jokerBTN");
    jokerBox_ = &nodes.require("jokerBox");
    jokerButtons_ = {&nodes.require("Canvas/jokerBox/OzelGuc_EkranKarartma"),
                     &nodes.require("Canvas/jokerBox/OzelGuc_KelimeBuz"),
                     &nodes.require("Canvas/jokerBox/OzelGuc_SureUzat")};
    emojiBox_ = &nodes.require("emojiBox");
    ekranKarartBG_ = &nodes.require("ekranKarartBG");
    player1JokerFeeling_ = &nodes.require("player1JokerFeeling");
    player2JokerFeeling_ = &nodes.require("player2JokerFeeling");
    // Both sides have children with the same names, so the full path tells them apart. The calls
    // only demand that the animators exist.
    for (const char* side : {"Canvas/player1JokerFeeling", "Canvas/player2JokerFeeling"}) {
        nodes.require<Animator>(std::string(side) + "/screenDimmingFeeling");
        nodes.require<Animator>(std::string(side) + "/iceFeeling");
    }
    extendTimeFeeling_ = &nodes.require("extendTimeFeeling");
    player1Emoji_.bubble = &nodes.require("player1Emoji");
    player1Emoji_.picture = &nodes.require<Image>("FrontCanvas/player1Emoji/emoji");
    player2Emoji_.bubble = &nodes.require("player2Emoji");
    player2Emoji_.picture = &nodes.require<Image>("FrontCanvas/player2Emoji/emoji");

    winnerLoserModal_ = &nodes.require("winnerLoserModal");
    player1Image_ = &nodes.require<Image>("player1Image");
    player2Image_ = &nodes.require<Image>("player2Image");
    player1Crown_ = &nodes.require("player1Crown");
    player2Crown_ = &nodes.require("player2Crown");
    player1True_ = &nodes.require<Text>("player1True");
    player2True_ = &nodes.require<Text>("player2True");
    player1False_ = &nodes.require<Text>("player1False");
    player2False_ = &nodes.require<Text>("player2False");
    player1Score_ = &nodes.require<Text>("player1Score");
    player2Score_ = &nodes.require<Text>("player2Score");
    player1Name_ = &nodes.require<Text>("player1Name");
    player2Name_ = &nodes.require<Text>("player2Name");
    player1LP_ = &nodes.require<Text>("player1LP");
    player2LP_ = &nodes.require<Text>("player2LP");
    player1TP_ = &nodes.require<Text>("player1TP");
    player2TP_ = &nodes.require<Text>("player2TP");
}

// ---- Creation ----

void GameMulti::start() {
    World& w = world();
    Prefs& prefs = w.prefs();
    // 1, 2. A duel needs no touch for seconds at a time; the screen must stay on.
    deviceID = w.device().uniqueId();
    w.device().setSleepTimeout(-1);
    // 3. The services.
    lang_ = &service<Languages>();
    wordsSystem_ = &service<WordsSystem>();
    socket_ = &service<core::SocketIOComponent>();
    admob_ = &service<AdMob_Manager>();
    // The music player is optional: without it the pointer stays null and the music bar only
    // stores its value.
    if (Node* music = w.findByName("mainMusicSource"))
        mainMusicSource_ = music->getComponent<AudioSource>();
    for (const auto& sprite : w.resources().sprites("Images/Icons/Emojis"))
        emojiler_.push_back(sprite->name);
    // 4 to 6.
    registerHandlers();
    soundBar_->setValue(prefGet(prefs, pref::soundVolume), false);
    musicBar_->setValue(prefGet(prefs, pref::musicVolume), false);
    invokeRepeating([this] { checkPing(); }, 0.0, 1.0);
    // 7, 8.
    isPaused = false;
    // Pauses and verdicts stop this clock, so a new duel cannot count on finding it running.
    w.clock().setTimeScale(1.0);
    setVolumes(prefGet(prefs, pref::soundVolume));
    ImgReset();
    // 9, 10. Both players.
    yourName_->setText(std::string(prefGet(prefs, pref::userName)));
    rakipName_->setText(std::string(prefGet(prefs, pref::rakipUserName)));
    yourImage_->setSprite(portraitOf(std::string(prefGet(prefs, pref::characterName))));
    rakipImage_->setSprite(portraitOf(std::string(prefGet(prefs, pref::rakipCharacterName))));
    // The friend flag is stored as text, hence the comparison with "1" and not with a number.
    if (prefGet(prefs, pref::rakipArkadasmi) == "1") addFriendButton_->setActive(false);
    // 11. The joker counts, then the server may count down.
    socket_->Emit(core::events::profileRequest());
    // Readiness is reported only after the handlers are registered and both players are shown,
    // since the countdown events may follow at once.
    socket_->Emit(core::events::duelReady());
    // 12. The advertisement after the result, loaded while the duel runs.
    admob_->requestGameEnd();
}

void GameMulti::registerHandlers() {
    // Turns a member function pointer into a listener. The pointer is captured by value because
    // the listener outlives this local helper.
    auto on = [this](const char* event, void (GameMulti::*handler)(const net::SocketIOEvent&)) {
        socket_->On(event, *this,
                    [this, handler](const net::SocketIOEvent& e) { (this->*handler)(e); });
    };
    on("open", &GameMulti::SocketOpen);
    on("close", &GameMulti::SocketClose);
    on("pong", &GameMulti::SocketPong);
    on("timeLeft", &GameMulti::SocketTimeLeft);
    on("nowScore", &GameMulti::SocketNowScore);
    on("go3", &GameMulti::SocketGo3);
    on("go2", &GameMulti::SocketGo2);
    on("go1", &GameMulti::SocketGo1);
    on("go", &GameMulti::SocketGo);
    on("start", &GameMulti::SocketStart);
    on("newWord", &GameMulti::SocketNewWord);
    on("earnSuccessWord", &GameMulti::SocketEarnSuccessWord);
    on("earnFailWord", &GameMulti::SocketEarnFailWord);
    on("earnTimeoutWord", &GameMulti::SocketEarnTimeoutWord);
    on("gamePause", &GameMulti::SocketGamePause);
    on("opponentWaitingCountdown", &GameMulti::SocketOpponentWaitingCountDown);
    on("gameResume", &GameMulti::SocketGameResume);
    on("loginResponse", &GameMulti::SocketLoginResponse);
    on("gameAlreadyOver", &GameMulti::SocketGameAlreadyOver);
    on("userProfile", &GameMulti::SocketUserProfile);
    // These three names also stand in registerOperations(), where they are the player's own button
    // presses; here they are events arriving from the server.
    on("OzelGuc_EkranKarartma", &GameMulti::SocketEkranKarartma);
    on("OzelGuc_KelimeBuz", &GameMulti::IceJoke);
    on("OzelGuc_SureUzat", &GameMulti::SocketSureUzat);
    on("takeEmoji", &GameMulti::SocketTakeEmoji);
    on("gameOver", &GameMulti::SocketGameOver);
    on("successRequestSend", &GameMulti::SocketSuccessRequestSend);
    on("gameStart", &GameMulti::SocketGameStart);
}

// ---- Every frame ----

void GameMulti::update() {
    // Every frame, whatever the time scale: the pictures grow while the clock is stopped.
    touchCheck();
    // Keys are read before the gameStarted test below, so the pause panel, joker box and emoji box
    // also answer during the countdown.
    keyCheck();
    if (!gameStarted) return;
    if (!pictures_.grown()) {
        // The step is added once a frame and does not use the clock's delta, which is why a
        // stopped clock does not halt the growth.
        const float grow = growSpeed * speed;
        for (FlyingPictures::Picture& p : pictures_.all()) {
            p.node->scale.x += grow;
            p.node->scale.y += grow;
        }
        // Falling is not tested while the pictures still grow, so a round cannot time out on its
        // opening frames.
        return;
    }
    // The value -1 answers for a round in which the pictures fell without a pick. The condition
    // can hold for many frames, but isAnswered lets only the first call through.
    if (pictures_.allFell()) ImgClicked(-1);
}

// Places count from 1 to 3. While the ice is on, a tap works on the ice and sends no answer;
// otherwise it answers with the word ID that showNewWord() put on that picture.
void GameMulti::pictureTapped(int place) {
    if (isIced) {
        IceClicked(place);
    } else {
        ImgClicked(pictures_.at(place).touch->wordID);
    }
}

void GameMulti::touchCheck() {
    // Four separate reasons to ignore a press: a pause from the server or the connection, the
    // player's own panel, no word yet, or an answer already sent.
    if (isPaused || !isTouchableWord || !gameStarted || !wordClickedWaitResponse) return;
    Input& input = world().input();
    // The pointer is also the first touch of the frame: one press is one tap, so it neither
    // answers twice nor hits the ice twice.
    const auto& touches = input.touches();
    const bool touchBegan = !touches.empty() && touches.front().phase == TouchPhase::Began;
    if (touchBegan) {
        // A result of 0 means that no picture lies under the point, which works because places
        // start at 1.
        if (const int place = pictures_.placeAt(world(), touches.front().position))
            pictureTapped(place);
    }
    // The mirrored press is recognised by its exact position: a touch and a pointer both at (120,
    // 300) make one tap, while a pointer elsewhere is tried on its own.
    const bool sameAsTouch = touchBegan && touches.front().position == input.pointerPosition();
    if (input.pointerPressedThisFrame() && !sameAsTouch) {
        if (const int place = pictures_.placeAt(world(), input.pointerPosition()))
            pictureTapped(place);
    }
}

void GameMulti::keyCheck() {
    Input& input = world().input();
    if (input.keyPressedThisFrame(Key::J)) jokerOpenClose();
    if (input.keyPressedThisFrame(Key::E)) emojiOpenClose();
    // Escape opens or closes the player's panel, with isTouchableWord telling which. It is ignored
    // after the end, and the return keeps the same frame from also picking a picture.
    if (input.keyPressedThisFrame(Key::Escape) && !gameOver) {
        isTouchableWord ? pauseButton() : playButton();
        return;
    }
    // The keys pick as taps do, under the same conditions.
    if (isPaused || !isTouchableWord || !gameStarted || !wordClickedWaitResponse) return;
    const Key keys[3] = {Key::Digit1, Key::Digit2, Key::Digit3};
    // At most one key picks in a frame, and the lowest place wins: with 1 and 3 pressed together,
    // only place 1 is taken.
    for (int place = 1; place <= 3; ++place) {
        if (input.keyPressedThisFrame(keys[place - 1])) {
            pictureTapped(place);
            return;
        }
    }
}

// ---- The countdown and the words ----

void GameMulti::countdownStep(Node* face, const std::string& clip) {
    // One animated node shows all the steps, borrowing its look from the face node of the current
    // step.
    showFace(*countDown_, *face);
    countDown_->setActive(true);
    // SocketStart() disables this image and hides its node, so a step must turn both on again.
    countDown_->getComponent<Image>()->setEnabled(true);
    // The animation is started only if it is not already running, so later steps do not restart
    // it; if the first event seen is "go2", that step starts it instead.
    if (auto* animator = countDown_->getComponent<Animator>()) {
        if (!(animator->isPlaying() && animator->currentState() == kCountdownState))
            animator->play(kCountdownState);
    }
    effectSound_->playOneShot(clip, 0.7f);
}

// The faces are stored as 3, 2, 1, Go, so "go3" takes index 0 and "go" takes index 3. No step
// relies on an earlier one having arrived.
void GameMulti::SocketGo3(const net::SocketIOEvent&) {
    countdownStep(countDownFaces_[0], numberCountDown_);
}

void GameMulti::SocketGo2(const net::SocketIOEvent&) {
    countdownStep(countDownFaces_[1], numberCountDown_);
}

void GameMulti::SocketGo1(const net::SocketIOEvent&) {
    countdownStep(countDownFaces_[2], numberCountDown_);
}

void GameMulti::SocketGo(const net::SocketIOEvent&) {
    countdownStep(countDownFaces_[3], goCountDown_);
}

// All three numbers are needed. On false the array may be partly filled, so callers must not use
// it.
bool GameMulti::readWords(const net::SocketIOEvent& e, std::array<std::int32_t, 3>& words) const {
    const char* keys[3] = {"word1", "word2", "word3"};
    for (int i = 0; i < 3; ++i) {
        auto id = net::rawInt32(e.data, keys[i]);
        if (!id) {
            log().warn("GameMulti: \"{}\" without a number in \"{}\"; the word is not shown",
                       e.name, keys[i]);
            return false;
        }
        words[i] = *id;
    }
    return true;
}

void GameMulti::SocketStart(const net::SocketIOEvent& e) {
    std::array<std::int32_t, 3> words{};
    // The words are read before any state changes: a malformed "start" leaves the countdown as it
    // is and gameStarted false.
    if (!readWords(e, words)) return;
    gameStarted = true;
    countDown_->getComponent<Image>()->setEnabled(false);
    countDown_->setActive(false);
    showNewWord(words[0], words[1], words[2]);
}

void GameMulti::SocketNewWord(const net::SocketIOEvent& e) {
    std::array<std::int32_t, 3> words{};
    if (readWords(e, words)) showNewWord(words[0], words[1], words[2]);
}

// Opens a round. `word1` is the right answer and the other two are the wrong choices; the order in
// the event therefore carries meaning, and the shuffle happens here.
void GameMulti::showNewWord(std::int32_t word1, std::int32_t word2, std::int32_t word3) {
    World& w = world();
    // 1 to 3.
    ImgReset();
    const Word& right = wordsSystem_->getWord(word1);
    const LanguageChoice& choice = lang_->choice();
    wordText_->setText(choice.getWordTargetLanguage(right));
    // 4, 5. The right picture's place; the wrong ones keep their order around it.
    truePlace = w.random().range(1, 4);
    // Each row is one layout, chosen by truePlace. With truePlace 2 the second row gives word2,
    // word1, word3, so the right picture stands at place 2.
    const std::int32_t byPlace[3][3] = {
        {word1, word2, word3}, {word2, word1, word3}, {word2, word3, word1}};
    for (int i = 0; i < 3; ++i) {
        FlyingPictures::Picture& p = pictures_.at(i + 1);
        // pictureTapped() reads this ID back, so the ID and the sprite must be set together or a
        // tap would answer for another picture.
        p.touch->wordID = byPlace[truePlace - 1][i];
        p.sprite->setSprite(pictureOf(p.touch->wordID));
    }
    // 6, 7.
    const std::string language{choice.getLanguageName(choice.targetLanguage())};
    textSound_->setClip(wordSound(right, language));
    // Together with wordClickedWaitResponse below this reopens the round: one flag admits a single
    // answer, the other lets taps and keys through.
    isAnswered = false;
    // The verdict event is handled without reading a word from it, so the card takes the word from
    // this field.
    dogruKelimeID = word1;
    // The previous verdict stopped the clock, and it must run again before the pictures are
    // launched.
    w.clock().setTimeScale(1.0);
    wordClickedWaitResponse = true;
    // 8, 9. The verdict's card closes, except before the first word.
    if (!firstRound) play(infoCard_, "CloseCard");
    firstRound = false;
    // The sand clock is hidden by a zero scale, not by deactivating it; verdict() shows it again
    // by setting the scale to 1.
    sandClock_->scale = {0.0f, 0.0f, 0.0f};
    // 10, 11.
    wordText_->node().setActive(true);
    textSound_->play();
    // Launched last, once every picture has its word and sprite.
    launchPictures();
}

// ImgReset() must come earlier in the round, because it restores the gravity handed over here. The
// launch's result is kept in forceUpPower.
void GameMulti::launchPictures() {
    forceUpPower = pictures_.launch(world().random(), gravityNow);
}

// Brings the pictures and gravity back to their resting state and ends joker effects. It runs at
// the start of the duel, before each word and again at each verdict, so it must tolerate repeated
// calls.
void GameMulti::ImgReset() {
    closeJokerEffects();
    gravityNow = 0.2f;
    pictures_.reset(world().random());
}

// Takes a word ID, not a place; -1 stands for no pick.
void GameMulti::ImgClicked(std::int32_t wordId) {
    // One answer a word; the server judges it.
    if (isAnswered) return;
    isAnswered = true;
    // Closes the gate for taps and keys until showNewWord() opens it for the next word.
    wordClickedWaitResponse = false;
    socket_->Emit(core::events::duelAnswer(wordId));
}

// ---- Verdicts ----

void GameMulti::SocketEarnSuccessWord(const net::SocketIOEvent&) {
    verdict(trueCardSprite_, false, correct_);
}

void GameMulti::SocketEarnFailWord(const net::SocketIOEvent&) {
    verdict(wrongCardSprite_, true, incorrect_);
}

// A timeout is treated like a wrong answer in sound and sand clock, and differs only in the card's
// face.
void GameMulti::SocketEarnTimeoutWord(const net::SocketIOEvent&) {
    verdict(timeoutCardSprite_, true, incorrect_);
}

// Shared end of a round: `face` lends its sprite and colour to the card, and `showSandClock` is
// false only for a right answer.
void GameMulti::verdict(Image* face, bool showSandClock, const std::string& clip) {
    if (dogruKelimeID < 0) {
        // Before the first word there is nothing this could judge.
        log().warn("GameMulti: a verdict before any word; ignored");
        return;
    }
    // The pictures go even during a pause; the card, the sound and the request for the next word
    // are then left out, and the clock stays under the pause's control.
    ImgReset();
    if (isPaused) return;
    const Word& right = wordsSystem_->getWord(dogruKelimeID);
    nativeLanguageWord_->setText(lang_->choice().getWordNativeLanguage(right));
    useNativeLanguageFont(*nativeLanguageWord_, world().prefs());
    infoCard_->setActive(true);
    play(infoCard_, "OpenCard");
    wordImage_->setSprite(pictureOf(dogruKelimeID));
    infoCardFace_->setSprite(face->sprite());
    infoCardFace_->setColor(face->color());
    if (showSandClock) sandClock_->scale = {1.0f, 1.0f, 1.0f};
    effectSound_->setClip(clip);
    effectSound_->play();
    wordText_->node().setActive(false);
    // The next word is requested here, after the card has been filled, so its arrival is what ends
    // the card's display.
    socket_->Emit(core::events::readyForNewWord());
    // The card stays, and the clock stopped, until the next word.
    world().clock().setTimeScale(0.0);
    ClearIceJoke();
}

// ---- Clock and scores ----

void GameMulti::SocketTimeLeft(const net::SocketIOEvent& e) {
    // The remaining time is the server's text shown as received; no local timer counts it down.
    auto time = net::fieldText(e.data, "time");
    if (!time) {
        log().warn("GameMulti: \"timeLeft\" without \"time\"; ignored");
        return;
    }
    timeText_->setText(*time);
}

void GameMulti::SocketNowScore(const net::SocketIOEvent& e) {
    auto mine = net::fieldText(e.data, "myScore");
    auto theirs = net::fieldText(e.data, "opponentScore");
    // Both scores or neither: a message with only one of them changes nothing, so the two numbers
    // on screen belong to the same moment. When both are absent the log names "myScore".
    if (!mine || !theirs) {
        log().warn("GameMulti: \"nowScore\" without \"{}\"; ignored",
                   mine ? "opponentScore" : "myScore");
        return;
    }
    scoreText_->setText(*mine);
    rakipScoreText_->setText(*theirs);
}

// ---- Latency ----

void GameMulti::checkPing() {
    // Without a connection no ping is sent and the last start time stays as it was.
    if (!socket_->IsConnected()) return;
    socket_->Emit(core::events::duelPing());
    pingStartTime = world().clock().time();
}

void GameMulti::SocketPong(const net::SocketIOEvent&) {
    // Seconds become whole milliseconds, rounded up: 0.0421 s is 42.1 ms and shows as 43.
    const double latency = std::ceil((world().clock().time() - pingStartTime) * 1000.0);
    if (latency < 0) {
        pingText_->setText("");
        return;
    }
    const int ms = static_cast<int>(latency);
    pingText_->setText(std::to_string(ms));
    // The limit itself already counts as slow, because the comparison includes equality.
    pingText_->setColor(ms >= kSlowLatencyMs ? kSlowLatency : kWhite);
}

// ---- Pauses ----

void GameMulti::SocketGamePause(const net::SocketIOEvent&) {
    if (gameOver) {
        log().info("GameMulti: \"gamePause\" after the end; ignored");
        return;
    }
    pause();
}

// Used both for the server's pause and for a lost connection. It stops the clock, blocks picks
// through isPaused and shows the waiting popup; SocketGameResume() undoes these.
void GameMulti::pause() {
    world().clock().setTimeScale(0.0);
    isPaused = true;
    pauseBg_->setActive(true);
    showWaitingPopup();
}

// Builds the explanation, an empty line and then the label with the count, such as " label: 12",
// in the current interface texts.
std::string GameMulti::waitingText(int seconds) const {
    return lang_->GetText("opponentWaitingPopupText") + "\n\n " + lang_->GetText("left_time") +
           ": " + std::to_string(seconds);
}

void GameMulti::showWaitingPopup() {
    // SocketGameResume() plays the closing animation but keeps the reference, so a second pause
    // reopens a popup that still exists and resets its count instead of creating another.
    if (Node* popup = waitingPopup_.get()) {
        setLiteralText(popup->find("Popup/Content/Text"), waitingText(kWaitSeconds));
        play(popup, "OpenPopup");
        return;
    }
    PopupContent content;
    content.title = "connectionProblem";
    // The player gets no button to dismiss this popup, because the wait is not theirs to end.
    content.showButton1 = false;
    content.showButton2 = false;
    content.showClose = false;
    SmallPopup popup = openSmallPopup(world(), content);
    if (!popup.root) return;
    setLiteralText(popup.text, waitingText(kWaitSeconds));
    waitingPopup_ = PopupRef(popup.root);
}

void GameMulti::SocketOpponentWaitingCountDown(const net::SocketIOEvent& e) {
    // The key is "timeleft" in lower case; the similar event "timeLeft" carries its value under
    // "time".
    auto seconds = net::cleanedInt32(e.data, "timeleft");
    if (!seconds) {
        log().warn("GameMulti: \"opponentWaitingCountdown\" without a number in \"timeleft\"");
        return;
    }
    if (Node* popup = waitingPopup_.get())
        setLiteralText(popup->find("Popup/Content/Text"), waitingText(*seconds));
    // Read once so that one message cannot both start and stop the sound. At 6 nothing happens, 5
    // starts it, 4 leaves it playing, and a fresh count such as 30 stops it.
    const bool playing = lastFiveSecondSound_->isPlaying();
    if (!playing && *seconds <= 5) lastFiveSecondSound_->play();
    if (playing && *seconds > 5) lastFiveSecondSound_->stop();
}

void GameMulti::SocketGameResume(const net::SocketIOEvent&) {
    if (gameOver) {
        // The duel is over: the result stays up and picks stay stopped whatever comes late.
        log().info("GameMulti: \"gameResume\" after the end; the duel stays over");
        return;
    }
    // Undoes pause() step by step. isTouchableWord is left alone, so a panel the player opened
    // still blocks picks.
    pauseBg_->setActive(false);
    if (Node* popup = waitingPopup_.get()) play(popup, "ClosePopup");
    world().clock().setTimeScale(1.0);
    isPaused = false;
}

// ---- The connection ----

void GameMulti::SocketClose(const net::SocketIOEvent&) {
    log().info("Bağlantı Koptu");
    if (gameOver) return;
    // With the connection gone the server cannot announce a pause, so the client enters the same
    // state by itself.
    pause();
    // A handle of 0 means that no timer is pending. Repeated "close" events therefore do not
    // restart the wait.
    if (!serverGoneTimer_) {
        // The timer must ignore the time scale: pause() has just stopped the clock, and a scaled
        // timer would not advance.
        serverGoneTimer_ = invokeUnscaled(
            [this] {
                // The handle is cleared first, so a later loss of connection can set a new timer.
                serverGoneTimer_ = 0;
                serverGone();
            },
            kServerGoneSeconds);
    }
}

void GameMulti::serverGone() {
    // The situation is checked again because the wait was long: the connection may be back or the
    // duel over. The last flag prevents a second popup.
    if (socket_->IsConnected() || gameOver || serverGonePopupShown_) return;
    // Only the server ends a paused duel; a server that never comes back cannot, so the
    // player is told and led back to the start instead of waiting without end.
    serverGonePopupShown_ = true;
    log().warn("GameMulti: no connection for {} s; the duel is given up", kServerGoneSeconds);
    SmallPopup popup = openNotConnectedPopup(world());
    if (!popup.button1) return;
    if (auto* button = popup.button1->getComponent<Button>()) {
        button->onClick().addListener(guarded([this] { lang_->SceneLoad(scene::Splash); }));
    }
}

void GameMulti::SocketOpen(const net::SocketIOEvent&) {
    log().info("Tekrar bağlanıldı");
    // A connection that returns in time cancels the give-up timer. The pause itself stays until
    // the server sends "gameResume".
    if (serverGoneTimer_) {
        cancelInvoke(serverGoneTimer_);
        serverGoneTimer_ = 0;
    }
    // A new connection has to log in again before the duel can go on; the reply arrives in
    // SocketLoginResponse().
    const Prefs& prefs = world().prefs();
    // The reference server needs the languages with every login.
    socket_->Emit(core::events::login({
        .deviceId = deviceID,
        .applicationVersion = world().device().applicationVersion(),
        .accountId = std::string(prefGet(prefs, pref::socialLocalUserId)),
        .accountName = std::string(prefGet(prefs, pref::socialLocalUserUsername)),
        .underage = std::string(prefGet(prefs, pref::socialLocalUserUnderage)),
        .nativeLanguage = prefGet(prefs, pref::nativeLanguage),
        .targetLanguage = prefGet(prefs, pref::targetLanguage),
    }));
}

void GameMulti::SocketLoginResponse(const net::SocketIOEvent& e) {
    auto response = net::fieldText(e.data, "response");
    if (!response) {
        log().warn("GameMulti: \"loginResponse\" without \"response\"; ignored");
        return;
    }
    // The reply is compared as text, so any value other than "true" counts as a refusal and leads
    // back to the splash scene.
    if (*response != "true") {
        lang_->SceneLoad(scene::Splash);
        return;
    }
    lang_->trackingLoginAccepted();
    // Sent only after an accepted login, to tell the server that this client is still in its duel.
    socket_->Emit("stillPlayingMyGame");
}

void GameMulti::SocketGameAlreadyOver(const net::SocketIOEvent&) {
    lang_->SceneLoad(scene::Splash);
}

// ---- The player's pause and leaving ----

void GameMulti::pauseButton() {
    // The player's panel neither stops the clock nor tells the server, so the duel goes on behind
    // it; only picks are blocked, through isTouchableWord.
    pauseBg_->setActive(true);
    pausePanel_->setActive(true);
    play(pausePanel_, "OpenPopup");
    isTouchableWord = false;
}

void GameMulti::playButton() {
    pauseBg_->setActive(false);
    // The panel is not deactivated here; leaving the screen is left to its closing animation.
    play(pausePanel_, "ClosePopup");
    isTouchableWord = true;
}

void GameMulti::setVolumes(float sound) {
    effectSound_->setVolume(sound);
    textSound_->setVolume(sound);
}

void GameMulti::soundChangeBar() {
    const float value = soundBar_->value();
    // The value is stored as well as applied, because start() reads the preference again for the
    // next duel.
    prefSet(world().prefs(), pref::soundVolume, value);
    setVolumes(value);
}

void GameMulti::musicChangeBar() {
    const float value = musicBar_->value();
    prefSet(world().prefs(), pref::musicVolume, value);
    if (mainMusicSource_) mainMusicSource_->setVolume(value);
}

void GameMulti::pauseHomeButton() {
    // Leaving has to be reported to the server, so the question is not even asked without a
    // connection.
    if (!socket_->IsConnected()) return;
    PopupContent content;
    content.title = "leaveGameTitle";
    content.text = "leaveGameContent";
    content.button1 = "leaveGame";
    content.button2 = "cancel";
    content.showButton2 = true;
    SmallPopup popup = openSmallPopup(world(), content);
    if (!popup.root) return;
    // The listeners run after this function has returned, so they capture a copy of the pointer
    // and not the local `popup`.
    Node* root = popup.root;
    if (auto* leave = popup.button1 ? popup.button1->getComponent<Button>() : nullptr) {
        leave->onClick().addListener(guarded([this, root] {
            // The connection is checked a second time because it can drop while the question is
            // open. The popup closes either way, and no scene is loaded here.
            if (socket_->IsConnected()) socket_->Emit(core::events::leaveDuel());
            closePopup(*root);
        }));
    }
    if (auto* stay = popup.button2 ? popup.button2->getComponent<Button>() : nullptr)
        stay->onClick().addListener(guarded([root] { closePopup(*root); }));
}

// ---- Helpers ----

std::string GameMulti::portraitOf(const std::string& characterName) const {
    // Only builds the path and does not check that the picture exists.
    return "Images/Karakterler/" + characterName;
}

std::string GameMulti::pictureOf(std::int32_t wordId) const {
    return wordPicture(wordsSystem_->getWord(wordId));
}

// ---- Automation ----

std::optional<std::string> GameMulti::runScriptStep(const std::string& command,
                                                    const std::string& args,
                                                    PlayerActions& actions) {
    // Steps a player takes by looking at the duel: "answer right|wrong" and
    // "play-until-over [S]" tap pictures; "wait-countdown", "wait-view", "wait-ice" and
    // "wait-emoji" [S] wait (at most S seconds, 30 by default) for what they name.
    ScriptHost& host = actions.host();
    const auto alive = lifetime();
    // Only an argument that starts with a digit counts as a time: "12.5" gives 12.5, while
    // "right", ".5" or nothing gives 30.
    const double seconds = args.empty() || !std::isdigit(static_cast<unsigned char>(args[0]))
                               ? 30.0
                               : std::atof(args.c_str());
    // Runs frames until `done`, failing after `limit` real seconds or when the duel closes.
    auto waitFor = [&](const std::function<bool()>& done, double limit,
                       const std::string& what) -> std::string {
        // Measured in unscaled time, because verdicts and pauses stop the scaled clock and the
        // limit would then never be reached.
        const double until = host.world().clock().unscaledTime() + limit;
        while (!done()) {
            if (alive.expired()) return "the duel screen closed";
            if (host.world().clock().unscaledTime() >= until) return what + " did not come";
            host.step();
        }
        // An empty text means success. The condition is tested before the first step, so one that
        // already holds costs no frame.
        return "";
    };
    // A word open whose right picture is up in view, where a player can tap it.
    auto inView = [&] {
        // truePlace below 1 means that no word has been laid out yet, and picture() must not be
        // asked for such a place.
        if (!gameStarted || isPaused || gameOver || !wordClickedWaitResponse || truePlace < 1)
            return false;
        const Node& target = picture(truePlace);
        // The picture must be fully grown and still above -3.5: at -3.4 it counts as in view, at
        // -3.6 it has dropped too far.
        return target.scale.x >= FlyingPictures::kGrownScale && target.position.y > -3.5f;
    };
    // A tap where the picture shows: on a neighbour lying over it, it would answer wrong.
    auto tapPicture = [&](int place) -> std::string {
        const auto at = pictures_.tapPointOf(world(), place);
        return at ? actions.tapWorld(*at) : "the picture is covered";
    };
    if (command == "answer") {
        if (args != "right" && args != "wrong") return "answer needs right or wrong";
        // The wrong pick is the next place, wrapping around: 1 gives 2, 2 gives 3 and 3 gives 1,
        // so it never meets the right one. It is computed on each call because truePlace changes
        // with every word.
        auto place = [&] { return args == "right" ? truePlace : truePlace % 3 + 1; };
        // The limit is fixed because the argument already holds the choice. The end of the duel
        // also ends this wait, and the test after it tells the two outcomes apart.
        if (auto failed = waitFor(
                [&] {
                    return gameOver ||
                           (inView() && pictures_.tapPointOf(world(), place()).has_value());
                },
                30.0, "a word in view");
            !failed.empty())
            return failed;
        if (gameOver) return "the duel is over";
        return tapPicture(place());
    }
    // Without an argument this waits up to 180 seconds, not the 30 of the other waits, since it
    // spans many words.
    if (command == "play-until-over") {
        // Every word answered right, a frozen picture tapped until its ice breaks.
        const double limit = args.empty() ? 180.0 : seconds;
        return waitFor(
            [&] {
                if (inView()) tapPicture(truePlace);  // covered: the next frame tries again
                return gameOver;
            },
            limit, "the end of the duel");
    }
    // A duel that has already started also satisfies this, because the countdown may be over
    // before the script asks.
    if (command == "wait-countdown")
        return waitFor([&] { return !gameOver && (countDown_->activeSelf() || gameStarted); },
                       seconds, "the countdown");
    if (command == "wait-view") return waitFor(inView, seconds, "a word in view");
    if (command == "wait-ice") return waitFor([&] { return isIced; }, seconds, "the ice");
    if (command == "wait-emoji")
        return waitFor([&] { return player2Emoji_.bubble->activeSelf(); }, seconds,
                       "the opponent's emoji");
    // No value means that the command is not one of this screen's, which differs from the empty
    // text of a step that succeeded.
    return std::nullopt;
}

}  // namespace wordsky
