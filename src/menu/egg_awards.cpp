/*
 * Takes an egg from its first press to the reward cards, as a sequence held in a few members: `i`
 * and `durum` follow the cracking, `eggAwardCount` the rewards shown singly, and `revealing_` the
 * final cards. `bindPopup` has to come first, then `StartEgg`, which loads the frames and builds
 * the hidden cards before any press. The opening press starts the reward effect, taps on the
 * full-screen button advance it, and when the rewards run out a timed chain shows the cards and
 * finally the collect button.
 */
#include "menu/egg_awards.h"

#include <array>
#include <charconv>
#include <string_view>

#include "core/languages.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/node_binder.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "menu/tile_grid.h"

namespace wordsky {
namespace {

/// The rewards an egg may hold, in the order of the popup's reward icons, with the name shown
/// for each: a fixed one, or the text of a UI text key.
struct AwardKind {
    std::string_view rewardName;
    // Each entry fills either this or `textKey` and leaves the other empty; `awardName` looks at
    // `textKey` first.
    std::string_view fixedName;
    std::string_view textKey;
};
// The position matters: `awardIcon` uses it as the index into `awardSprites_`. "joker2" is entry 3
// and so takes the fourth icon; reordering this table means reordering the template's list as
// well.
constexpr std::array<AwardKind, 5> kAwardKinds{{
    {"tevi", "TP", ""},
    {"ruby", "Ruby", ""},
    {"joker1", "", "profile_screenBlock"},
    {"joker2", "", "profile_iceWord"},
    {"joker3", "", "profile_timeAdd"},
}};

const AwardKind* awardKind(const std::string& rewardName) {
    for (const AwardKind& kind : kAwardKinds) {
        if (kind.rewardName == rewardName) return &kind;
    }
    return nullptr;
}

// A missing node or label is skipped silently, so a template may leave out a text.
void setText(Node& root, std::string_view path, const std::string& text) {
    Node* node = root.find(path);
    if (auto* label = node ? node->getComponent<Text>() : nullptr) label->setText(text);
}

}  // namespace

void EggAwards::configure(Properties& p, const std::vector<TemplateElement>&) {
    awardSprites_ = p.list("awardSprites");
    // Checked at load so that `awardIcon` can index the list without a range test, including its
    // fallback to icon 0.
    if (awardSprites_.size() != kAwardKinds.size()) {
        throw TemplateError("EggAwards needs " + std::to_string(kAwardKinds.size()) +
                            " reward icons in \"awardSprites\", not " +
                            std::to_string(awardSprites_.size()));
    }
    cardTemplate_ = p.string("cardTemplate", cardTemplate_);
    rowTemplate_ = p.string("rowTemplate", rowTemplate_);
    eggHit_ = p.string("eggHit", eggHit_);
    eggBreak_ = p.string("eggBreak", eggBreak_);
    awardHit_ = p.string("awardHit", awardHit_);
}

void EggAwards::bindPopup(Node& popup) {
    popup_ = &popup;
    const NodeBinder nodes("Prefabs/" + popup.name(), "EggAwards", {&popup});
    effectBG = &nodes.require("effectBG");
    effectClickButton = &nodes.require("effectClickButton");
    eggAwardEffect = &nodes.require("eggAwardEffect");
    awardContainer = &nodes.require("awardContainer");
    getAwardButton = &nodes.require("getAwardButton");
    // The binder searches under the popup, but these two are found by their place relative to the
    // egg: the particle is a sibling of the egg, the finger a sibling of the egg's parent.
    Node* parent = node().parent();
    Node* grandparent = parent ? parent->parent() : nullptr;
    finger_ = grandparent ? grandparent->child("Finger") : nullptr;
    eggParticle_ = parent ? parent->child("EggParticle") : nullptr;
    if (!finger_) throw TemplateError("EggAwards needs the hint \"Finger\" beside its parent");
    if (!eggParticle_) throw TemplateError("EggAwards needs \"EggParticle\" beside it");

    // Listeners are added on each call, so a popup is bound once; a second bind would make one tap
    // advance two rewards.
    auto& next = nodes.require<Button>("effectClickButton");
    next.onClick().addListener(guarded([this] { nextEggAwardEffectStart(); }));
    auto& collect = nodes.require<Button>("getAwardButton");
    collect.onClick().addListener(guarded([this] {
        auto* animator = popup_->getComponent<Animator>();
        if (animator && animator->hasState("ClosePopup")) {
            animator->play("ClosePopup");
        } else {
            popup_->destroy();
        }
    }));
}

void EggAwards::StartEgg(const EggStore::Kazanilanlar& contents) {
    int kind = 0;
    const std::string& text = contents.eggName;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kind);
    // The whole text has to be a number: "3" gives 3, while "3a" and "" fall back to 0, which
    // `eggKind` turns into the first kind.
    if (error != std::errc() || end != text.data() + text.size()) kind = 0;
    // Only the four kinds have opening frames; any other shows the brown egg, as the store
    // shows it.
    eggIMG.clear();
    // Opening frames are positions in this list: 0 whole, 1 and 2 cracked, 3 open.
    for (const auto& sprite : world().resources().sprites(EggStore::eggKind(kind).framesFolder))
        eggIMG.push_back(sprite->name);
    // Copied, because the caller's contents need not outlive this call while the rewards are read
    // on later taps.
    reward = contents.reward;
    showFrame(0);

    TileGrid grid(world(), *awardContainer, "", rowTemplate_);
    for (const EggStore::Reward& shown : reward) {
        Node* card = grid.add(cardTemplate_);
        // Only cards that were really made enter `awardCards`, so its size, not that of `reward`,
        // drives the layout and the reveal.
        if (!card) continue;
        fill(*card, shown);
        card->scale = {1, 1, 1};
        card->setActive(false);
        awardCards.push_back(card);
    }
    // A last row that is not full is centred as a full one is, its cards a third apart.
    const std::size_t inLastRow = awardCards.size() % TileGrid::kTilesPerRow;
    // Five cards leave two in the last row, placed at 1/3 and 2/3 of its width; four leave one,
    // placed at 1/2. With full rows the remainder is 0 and the loop does nothing.
    for (std::size_t k = 0; k < inLastRow; ++k) {
        Node* card = awardCards[awardCards.size() - inLastRow + k];
        const float x = static_cast<float>(k + 1) / static_cast<float>(inLastRow + 1);
        card->rect.anchorMin.x = x;
        card->rect.anchorMax.x = x;
    }
}

std::string EggAwards::awardIcon(const std::string& rewardName) const {
    const AwardKind* kind = awardKind(rewardName);
    const std::size_t index = kind ? static_cast<std::size_t>(kind - kAwardKinds.data()) : 0;
    return awardSprites_[index];
}

std::string EggAwards::awardName(const std::string& rewardName) const {
    const AwardKind* kind = awardKind(rewardName);
    if (!kind) return "";
    if (!kind->textKey.empty()) return service<Languages>().GetText(std::string(kind->textKey));
    return std::string(kind->fixedName);
}

void EggAwards::fill(Node& target, const EggStore::Reward& shown) const {
    if (Node* icon = target.find("Icon")) {
        if (auto* image = icon->getComponent<Image>())
            image->setSprite(awardIcon(shown.rewardName));
    }
    setText(target, "Texts/Name", awardName(shown.rewardName));
    setText(target, "Texts/Count", std::to_string(shown.amount));
}

void EggAwards::showFrame(int frame) {
    // A frame the folder does not have keeps the current picture, so the egg still opens with
    // fewer sprites.
    if (frame < 0 || static_cast<std::size_t>(frame) >= eggIMG.size()) return;
    if (auto* image = node().getComponent<Image>())
        image->setSprite(eggIMG[static_cast<std::size_t>(frame)]);
}

void EggAwards::play(const std::string& clip) {
    Node* player = world().findByName("SoundEffect");
    if (auto* source = player ? player->getComponent<AudioSource>() : nullptr)
        source->playOneShot(clip, kEffectVolume);
}

void EggAwards::OnPointerDown() {
    if (auto* animator = node().getComponent<Animator>()) animator->play("Empty");
    if (finger_) finger_->setActive(false);
    if (!durum) return;
    pressed_ = true;
    node().scale = {kPressedScale, kPressedScale, 1};
    // `i` starts at 1: the first press shows frame 1, the second frame 2 and leaves `i` at 3, and
    // the third lands here. Clearing `durum` makes later presses return early, so the effect
    // starts once.
    if (i == 3) {
        showFrame(3);
        play(eggBreak_);
        if (eggParticle_) eggParticle_->setActive(true);
        durum = false;
        eggAwardEffectStart();
        return;
    }
    play(eggHit_);
    showFrame(i);
    ++i;
}

void EggAwards::OnPointerUp() {
    // Only a press that the egg took is let go: once open, presses leave its scale alone.
    if (!pressed_) return;
    pressed_ = false;
    node().scale = {1, 1, 1};
}

// The background and button go on before the first reward is asked for. With no rewards at all,
// the call below switches them off again and goes straight to the reveal.
void EggAwards::eggAwardEffectStart() {
    effectBG->setActive(true);
    effectClickButton->setActive(true);
    nextEggAwardEffectStart();
}

void EggAwards::nextEggAwardEffectStart() {
    // The reward is shown first and counted after. With two rewards, opening the egg shows the
    // first, one tap the second, and the next tap ends the effect.
    if (static_cast<std::size_t>(eggAwardCount) < reward.size()) {
        fill(*eggAwardEffect, reward[static_cast<std::size_t>(eggAwardCount)]);
        eggAwardEffect->setActive(true);
        if (auto* animator = eggAwardEffect->getComponent<Animator>())
            animator->play("EggAwardEffect");
        play(awardHit_);
        ++eggAwardCount;
        return;
    }
    effectBG->setActive(false);
    eggAwardEffect->setActive(false);
    effectClickButton->setActive(false);
    // Keeps a further call after the last reward from starting a second chain of timers over the
    // same cards.
    if (revealing_) return;
    revealing_ = true;
    reveal(0);
}

// Each step schedules the next instead of looping, with `index` captured by value. Three cards
// appear at 0, 0.3 and 0.6 s and the collect button at 0.9 s; with no cards the button appears at
// once.
void EggAwards::reveal(std::size_t index) {
    if (index >= awardCards.size()) {
        getAwardButton->setActive(true);
        return;
    }
    Node* card = awardCards[index];
    card->setActive(true);
    if (auto* animator = card->getComponent<Animator>()) animator->play("OpenPopup");
    play(awardHit_);
    invoke([this, index] { reveal(index + 1); }, kCardInterval);
}

}  // namespace wordsky
