#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/ui_events.h"
#include "menu/egg_store.h"

namespace wordsky {

class Button;
class Image;
class Node;
class Text;

/// The egg of the egg-opening popup: three presses crack it open (whole, cracked, more
/// cracked, open), then its rewards are shown one at a time, each tap on the full-screen
/// button showing the next, and at last as cards in rows of three that appear 0.3 s apart on
/// the game clock, followed by the button that takes the popup away. It sits on the egg's
/// element; the store binds it to its popup and starts it with the bought egg's contents.
///
/// Template attributes: `awardSprites` (the five reward icons: TP, ruby, screen dimmer, word
/// freeze, extra time), `cardTemplate` and `rowTemplate` (prefabs of a reward card, with
/// "Icon", "Texts/Name" and "Texts/Count", and of a row of three), and the clips `eggHit`,
/// `eggBreak` and `awardHit`.
class EggAwards : public Component, public PointerHandler {
  public:
    /// Seconds of game clock between two cards of the reveal.
    static constexpr double kCardInterval = 0.3;
    /// The egg's scale while it is pressed.
    static constexpr float kPressedScale = 0.98f;
    /// Volume scale of the egg's and the rewards' sounds.
    static constexpr float kEffectVolume = 0.7f;

    std::string typeName() const override { return "EggAwards"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    bool handlesPress() const override { return true; }
    void onPointerDown(const PointerEvent&) override { OnPointerDown(); }
    void onPointerUp(const PointerEvent&) override { OnPointerUp(); }

    /// Finds the popup's elements under `popup` (the effect, the cards' container, the award
    /// button, the hint "Finger" beside the egg's parent and the "EggParticle" beside the egg);
    /// throws TemplateError naming a missing one.
    void bindPopup(Node& popup);
    /// Shows the whole egg of `contents`' kind (the brown egg's frames for a kind outside 1
    /// to 4) and builds its reward cards, hidden.
    void StartEgg(const EggStore::Kazanilanlar& contents);

    /// A press on the egg: the first two crack it further, the third opens it and starts the
    /// reward effect; later presses only stop its idle animation.
    void OnPointerDown();
    void OnPointerUp();
    /// Shows the effect's background and button and the first reward.
    void eggAwardEffectStart();
    /// Shows the next reward, or after the last one ends the effect and reveals the cards.
    void nextEggAwardEffectStart();

    /// The reward table: the icon of `rewardName` (the TP icon for a name it does not know)
    /// and its shown name ("" for an unknown one).
    std::string awardIcon(const std::string& rewardName) const;
    std::string awardName(const std::string& rewardName) const;

    // State the game names, readable by tests.
    int i = 1;          ///< the next opening frame
    bool durum = true;  ///< the egg can still be cracked
    int eggAwardCount = 0;
    std::vector<std::string> eggIMG;
    std::vector<EggStore::Reward> reward;
    std::vector<Node*> awardCards;

  private:
    void showFrame(int frame);
    void play(const std::string& clip);
    /// Shows card `index` and the next ones after kCardInterval each, then the award button.
    void reveal(std::size_t index);
    void fill(Node& target, const EggStore::Reward& shown) const;

    std::vector<std::string> awardSprites_;
    std::string cardTemplate_ = "Menu/EggAwardCard";
    std::string rowTemplate_ = "Menu/EggAwardRow";
    std::string eggHit_ = "SoundEffects/eggHit";
    std::string eggBreak_ = "SoundEffects/eggBreak";
    std::string awardHit_ = "SoundEffects/awardHit";
    bool pressed_ = false;
    bool revealing_ = false;

    Node* popup_ = nullptr;
    Node* effectBG = nullptr;
    Node* effectClickButton = nullptr;
    Node* eggAwardEffect = nullptr;
    Node* awardContainer = nullptr;
    Node* getAwardButton = nullptr;
    Node* finger_ = nullptr;
    Node* eggParticle_ = nullptr;
};

}  // namespace wordsky
