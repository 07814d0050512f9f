// The main menu's duel search: the versus screen with this player and the cycling portraits
// of the opponent slot, the queue, the match and the switch into the duel.
#include "core/game_events.h"
#include "core/get_language_text.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/scene_switch.h"
#include "core/socket_io_component.h"
#include "duel/matched_opponent.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "menu/main_menu.h"

namespace wordsky {
namespace {

/// Seconds between opening the search and joining the queue, for the opening animation.
constexpr double kJoinDelay = 0.5;
/// Seconds a portrait stays while searching.
constexpr double kPortraitInterval = 0.2;
/// Seconds from the match to the duel, with the opponent on show.
constexpr double kGameStartDelay = 4.0;

std::string portrait(std::string_view characterName) {
    return "Images/Karakterler/" + std::string(characterName);
}

}  // namespace

void MainMenu::bindVersus(const NodeBinder& nodes) {
    playVSPanel_ = &nodes.require<Animator>("PlayVSPanel").node();
    playVSChar1Text = &nodes.require<Text>("playVSChar1Text");
    playVSChar1Image = &nodes.require<Image>("playVSChar1Image");
    playVSChar2Text = &nodes.require<Text>("playVSChar2Text");
    playVSChar2Image = &nodes.require<Image>("playVSChar2Image");
    playCloseButton = &nodes.require("playCloseButton");
    opponentSearchTick_ = nodes.require<AudioSource>("opponentSearchTick").clip();
    opponentFound_ = nodes.require<AudioSource>("opponentFound").clip();
}

void MainMenu::playButton() {
    if (searchingActive) return;
    searchingActive = true;
    const Prefs& prefs = world().prefs();
    charactersImage.clear();
    for (const auto& sprite : world().resources().sprites("Images/Karakterler"))
        charactersImage.push_back(sprite->name);
    maxCharacterNumber = static_cast<int>(charactersImage.size()) - 1;
    playVSChar2Text->setText(lang->GetText("searchingOpponent"));
    useNativeLanguageFont(*playVSChar2Text, prefs);
    playVSChar2Image->setSprite("");
    playVSChar1Text->setText(std::string(prefGet(prefs, pref::userName)));
    playVSChar1Image->setSprite(portrait(prefGet(prefs, pref::characterName)));
    playCloseButton->setActive(true);
    joinTimer_ = invoke(
        [this] {
            joinTimer_ = 0;
            animationAfter();
        },
        kJoinDelay);
    playVSPanel_->setActive(true);
    playVSPanel_->getComponent<Animator>()->play("PlayVSAnim");
}

void MainMenu::animationAfter() {
    // Offline the versus screen stays open with its searching text and no cycling.
    if (!socket->IsConnected()) return;
    multiplayerSirayaEkle();
    changeChar2ImageTimer_ =
        invokeRepeating([this] { changeChar2Image(); }, 0.0, kPortraitInterval);
}

void MainMenu::changeChar2Image() {
    if (charactersImage.empty()) return;
    if (nowCharacterNumber < 0 || nowCharacterNumber > maxCharacterNumber) nowCharacterNumber = 0;
    playVSChar2Image->setSprite(charactersImage[static_cast<std::size_t>(nowCharacterNumber)]);
    if (effectSound) effectSound->playOneShot(opponentSearchTick_);
    nowCharacterNumber = nowCharacterNumber >= maxCharacterNumber ? 0 : nowCharacterNumber + 1;
}

void MainMenu::stopCycling() {
    if (changeChar2ImageTimer_) cancelInvoke(changeChar2ImageTimer_);
    changeChar2ImageTimer_ = 0;
}

void MainMenu::multiplayerSirayaEkle() {
    if (socket->IsConnected()) socket->Emit(core::events::joinDuelQueue());
}

void MainMenu::multiplayerSiradanSil() {
    if (socket->IsConnected()) socket->Emit(core::events::leaveDuelQueue());
}

void MainMenu::closePlayButton() {
    if (!searchingActive || gameStarting) return;
    searchingActive = false;
    // Closed before the join: the join is called off, so a closed search never queues.
    if (joinTimer_) cancelInvoke(joinTimer_);
    joinTimer_ = 0;
    multiplayerSiradanSil();
    stopCycling();
    playVSPanel_->getComponent<Animator>()->play("PlayVSAnimReverse");
}

void MainMenu::SocketGameStart(const net::SocketIOEvent& e) {
    const auto opponent = MatchedOpponent::read(e, "MainMenu");
    if (!opponent) return;
    opponent->store(world().prefs());
    if (effectSound) effectSound->playOneShot(opponentFound_);
    stopCycling();
    if (!searchingActive) {
        // An invitation or a notification: nothing to show first.
        goGame();
        return;
    }
    gameStarting = true;
    if (joinTimer_) cancelInvoke(joinTimer_);
    joinTimer_ = 0;
    playCloseButton->setActive(false);
    invoke([this] { goGame(); }, kGameStartDelay);
    playVSChar2Text->setText(opponent->rakipUsername);
    playVSChar2Image->setSprite(portrait(opponent->rakipCharacterName));
}

void MainMenu::goGame() {
    switchScene(world(), scene::GameMulti);
}

void MainMenu::OyunaDavetEt(const std::string& id) {
    socket->Emit("davetGonder", nlohmann::json{{"id", id}});
}

}  // namespace wordsky
