// The end of the duel: the result panel from this player's view, its sounds and buttons.
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/scene_switch.h"
#include "core/socket_io_component.h"
#include "duel/game_multi.h"
#include "duel/game_over_result.h"
#include "duel/matched_opponent.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "platform/admob_manager.h"

namespace wordsky {
namespace {

void play(Node* node, const char* state) {
    if (auto* animator = node ? node->getComponent<Animator>() : nullptr) animator->play(state);
}

}  // namespace

void GameMulti::SocketGameOver(const net::SocketIOEvent& e) {
    // 1. Everything is read before anything changes.
    std::string problem;
    const auto result = GameOverResult::read(e.data, problem);
    if (!result) {
        log().warn("GameMulti: \"gameOver\" with a missing or unreadable \"{}\"; not shown",
                   problem);
        return;
    }
    // 2. Picks and verdicts stop; the clock runs for the panel's animations and the emojis.
    gameOver = true;
    isPaused = true;
    world().clock().setTimeScale(1.0);
    // 3, 4.
    fillResultPanel(*result);
    // 5. The outcome from this player's view.
    const DuelOutcome outcome = result->outcome();
    switch (outcome) {
        case DuelOutcome::Win:
            log().info("Oyunu Kazandın!");
            break;
        case DuelOutcome::Defeat:
            log().info("Oyunu Kaybettin!");
            break;
        case DuelOutcome::Draw:
            log().info("Berabere!");
            break;
    }
    player1Crown_->setActive(outcome == DuelOutcome::Win);
    player2Crown_->setActive(outcome == DuelOutcome::Defeat);
    effectSound_->playOneShot(outcome == DuelOutcome::Win ? victorySound_ : loserSound_);
    // 6 to 10.
    lastFiveSecondSound_->stop();
    if (result->opponentDisconnected)
        lang_->notificationPopup("victory", "yourOpponentLeavedGame", "okay");
    if (Node* popup = waitingPopup_.get()) play(popup, "ClosePopup");
    pauseBg_->setActive(true);
    winnerLoserModal_->setActive(true);
    play(winnerLoserModal_, "OpenPopup");
    if (!isTouchableWord) play(pausePanel_, "ClosePopup");
    // 11 to 13.
    log().info("Skorun: {}", result->yourScore);
    log().info("Rakibin Skoru: {}", result->opoonentScore);
    admob_->showGameEnd();
    socket_->ReloadTeviPuanAndRuby();
}

void GameMulti::fillResultPanel(const GameOverResult& r) {
    const Prefs& prefs = world().prefs();
    player1Image_->setSprite(portraitOf(std::string(prefGet(prefs, pref::characterName))));
    player2Image_->setSprite(portraitOf(std::string(prefGet(prefs, pref::rakipCharacterName))));
    player1Score_->setText(std::to_string(r.yourScore));
    player1True_->setText(std::to_string(r.yourTrueCount));
    player1False_->setText(std::to_string(r.yourFalseCount));
    player1Name_->setText(r.yourName);
    player1LP_->setText(r.yourLP);
    player1TP_->setText(r.yourTP);
    player2Score_->setText(std::to_string(r.opoonentScore));
    player2True_->setText(std::to_string(r.opoonentTrueCount));
    player2False_->setText(std::to_string(r.opoonentFalseCount));
    player2Name_->setText(r.opoonentName);
    player2LP_->setText(r.opponentLP);
    player2TP_->setText(r.opponentTP);
}

void GameMulti::homeButton() {
    switchScene(world(), scene::MainMenu);
}

void GameMulti::nextButton() {
    // The next main menu opens a new search at once.
    prefSet(world().prefs(), pref::activeVsPage, 1);
    switchScene(world(), scene::MainMenu);
}

void GameMulti::sendRevenge() {
    socket_->Emit("sendRevenge",
                  nlohmann::json{{"id", std::string(prefGet(world().prefs(), pref::rakipID))}});
}

void GameMulti::sendFriendRequest() {
    socket_->Emit("oyuncuArkadasIstegiGonder",
                  nlohmann::json{{"id", std::string(prefGet(world().prefs(), pref::rakipID))}});
}

void GameMulti::SocketGameStart(const net::SocketIOEvent& e) {
    // The rematch button invites the last opponent; once one of the two accepts, the server
    // starts the duel while both are still here, where no main menu would take it.
    if (!gameOver) {
        log().warn("GameMulti: \"gameStart\" during a duel; ignored");
        return;
    }
    const auto opponent = MatchedOpponent::read(e, "GameMulti");
    if (!opponent) return;
    opponent->store(world().prefs());
    switchScene(world(), scene::GameMulti);
}

void GameMulti::SocketSuccessRequestSend(const net::SocketIOEvent&) {
    log().info("Arkadaş isteği başarıyla gönderildi");
    lang_->notificationPopup("success", "sendedFriendRequest", "okay");
}

}  // namespace wordsky
