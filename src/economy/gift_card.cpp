/*
 * Presents granted gifts one card at a time. openGiftCards builds the popup only if at least one
 * gift can be shown, and must hand over the list before start() runs, since start() destroys a
 * popup without gifts. start() shows the first card and the advance button calls nextCard() for
 * each later one. A table of kinds links a gift's type to its texts, and the row index also
 * selects the picture and the tint. The cursor only moves forward; once it passes the end, the
 * popup closes.
 */
#include "economy/gift_card.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/get_language_text.h"
#include "core/languages.h"
#include "core/popup.h"
#include "core/words_system.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky {
namespace {

/// What a card says under the gift's name.
enum class Shows { Amount, Category, Episode };

// A row fills either `textKey` or `fixedName`; nextCard takes the fixed name when the key is
// empty. Row order matters, because the index also selects from `images` and `tints_`: a new kind
// needs a larger kKindCount and one more picture in the template.
struct Kind {
    std::string_view type;
    std::string_view textKey;    ///< the name's UI text key, or empty for `fixedName`
    std::string_view fixedName;  ///< a name that is the same in every language
    Shows shows;
};

/// The gift kinds in the order of the card pictures.
constexpr std::array<Kind, GiftCard::kKindCount> kKinds{{
    {"tevi", "teviPoint", "", Shows::Amount},
    {"ruby", "", "Ruby", Shows::Amount},
    {"OzelGuc_KelimeBuz", "iceJoker", "", Shows::Amount},
    {"OzelGuc_EkranKarartma", "screenJoker", "", Shows::Amount},
    {"OzelGuc_SureUzat", "timeJoker", "", Shows::Amount},
    {"brownEgg", "brownEgg", "", Shows::Amount},
    {"blueEgg", "blueEgg", "", Shows::Amount},
    {"greenEgg", "greenEgg", "", Shows::Amount},
    {"purpleEgg", "purpleEgg", "", Shows::Amount},
    {"unlockCategory", "unlockCategory", "", Shows::Category},
    {"unlockEpisode", "unlockEpisode", "", Shows::Episode},
}};

/// Index of `type` in the kinds, or -1.
int kindIndex(const std::string& type) {
    // The match is exact, including case.
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].type == type) return static_cast<int>(i);
    }
    return -1;
}

/// The content id of an unlock gift, whose value is the id + 1; every value below 1 names
/// no content, which the word database answers with its first entry.
std::int32_t contentId(int value) {
    // 5 becomes 4 and 1 becomes 0, while 0 and -3 both become -1. Testing before subtracting also
    // keeps the smallest int from overflowing.
    return value >= 1 ? value - 1 : -1;
}

// A missing part is logged once, at awake, and yields null; nextCard tests each pointer and shows
// the card without that part.
template <typename T>
T* componentAt(Node& root, std::string_view path) {
    Node* n = root.find(path);
    T* c = n ? n->getComponent<T>() : nullptr;
    if (!c) log().error("GiftCard: the popup has no \"{}\" to show a card on", path);
    return c;
}

}  // namespace

void GiftCard::configure(Properties& p, const std::vector<TemplateElement>&) {
    images = p.list("images");
    // Checked at load so that nextCard can index the pictures with any kind index without a
    // further test.
    if (images.size() != static_cast<std::size_t>(kKindCount)) {
        throw TemplateError("GiftCard needs " + std::to_string(kKindCount) +
                            " pictures in \"images\", one per gift kind, not " +
                            std::to_string(images.size()));
    }
    const std::vector<std::string> tints = p.list("tints");
    if (!tints.empty() && tints.size() != static_cast<std::size_t>(kKindCount))
        throw TemplateError("GiftCard: \"tints\" gives a tint per picture or none");
    // A colour that does not parse fails the load, so `tints_` ends up either empty or with one
    // entry per kind.
    for (const std::string& text : tints) {
        const auto tint = Properties::parseColor(text);
        if (!tint) throw TemplateError("GiftCard: \"" + text + "\" is not a colour");
        tints_.push_back(*tint);
    }
    cardSound_ = p.string("cardSound", cardSound_);
    nextButton_ = p.string("nextButton", nextButton_);
}

void GiftCard::awake() {
    card_ = node().find("Card");
    picture_ = componentAt<Image>(node(), "Card/Image");
    name_ = componentAt<Text>(node(), "Card/Name_Count/Name");
    count_ = componentAt<Text>(node(), "Card/Name_Count/Count");
    Node* next = node().find(nextButton_);
    auto* button = next ? next->getComponent<Button>() : nullptr;
    if (!button) {
        log().error("GiftCard: no button \"{}\" to advance the cards", nextButton_);
        return;
    }
    button->onClick().addListener(guarded([this] { nextCard(); }));
}

void GiftCard::start() {
    if (gifts.empty()) {
        node().destroy();
        return;
    }
    nextCard();
}

bool GiftCard::isKnownKind(const std::string& type) {
    return kindIndex(type) >= 0;
}

void GiftCard::nextCard() {
    // Taps can still arrive while the closing animation plays; without this test each one would
    // call close() again and restart it.
    if (closing_) return;
    const int count = static_cast<int>(gifts.size());
    while (sayac < count && !isKnownKind(gifts[static_cast<std::size_t>(sayac)].type)) ++sayac;
    // Reached when the list is used up or only unknown kinds are left. For {tevi, unknown, ruby}
    // the first call shows index 0, the second skips 1 and shows 2, and the third closes.
    if (sayac >= count) {
        close();
        return;
    }
    const Gift& gift = gifts[static_cast<std::size_t>(sayac)];
    const int index = kindIndex(gift.type);
    const Kind& kind = kKinds[static_cast<std::size_t>(index)];
    const Languages& hub = service<Languages>();
    const WordsSystem& words = service<WordsSystem>();
    if (name_) {
        name_->setText(kind.textKey.empty() ? std::string(kind.fixedName)
                                            : hub.GetText(std::string(kind.textKey)));
        useNativeLanguageFont(*name_, world().prefs());
    }
    if (count_) {
        useNativeLanguageFont(*count_, world().prefs());
        switch (kind.shows) {
            case Shows::Amount:
                // A value of 50 reads "x50".
                count_->setText("x" + std::to_string(gift.value));
                break;
            case Shows::Category:
                count_->setText(hub.choice().getCategoryNativeLanguage(
                    words.getCategory(contentId(gift.value))));
                break;
            case Shows::Episode:
                count_->setText(
                    hub.choice().getEpisodeNativeLanguage(words.getEpisode(contentId(gift.value))));
                break;
        }
    }
    if (picture_) {
        picture_->setSprite(images[static_cast<std::size_t>(index)]);
        // A tinted picture is drawn grey first, so that the tint recolours it.
        const Color tint = tints_.empty() ? Color{} : tints_[static_cast<std::size_t>(index)];
        // Set on every card, also to false, because one Image serves all cards and would otherwise
        // keep the grey of a tinted card before it.
        picture_->setGreyscale(tint != Color{});
        picture_->setColor(tint);
    }
    if (card_) {
        // Playing the state again rewinds it, so each card pops in anew on the same node.
        if (auto* animator = card_->getComponent<Animator>()) animator->play("OpenPopup");
    }
    if (!cardSound_.empty()) {
        Node* player = world().findByName("SoundEffect");
        if (auto* source = player ? player->getComponent<AudioSource>() : nullptr)
            source->playOneShot(cardSound_);
    }
    // The cursor moves past the gift just shown, so the next call starts its search behind it.
    // `shown_` counts only real cards, which lets close() tell whether the player has seen any.
    ++sayac;
    ++shown_;
}

void GiftCard::close() {
    closing_ = true;
    auto* animator = node().getComponent<Animator>();
    // A popup that never showed a card goes at once; one the player has seen plays its
    // way out, which its template ends by destroying it.
    if (shown_ > 0 && animator && animator->hasState("ClosePopup")) {
        // The shared "ClosePopup" preset only deactivates its node, so the template's own state
        // has to end with destroy for the popup to go away.
        animator->play("ClosePopup");
        return;
    }
    node().destroy();
}

void openGiftCards(World& world, std::vector<GiftCard::Gift> gifts) {
    // none_of is also true for an empty list, so that case builds no popup either.
    if (std::none_of(gifts.begin(), gifts.end(),
                     [](const GiftCard::Gift& g) { return GiftCard::isKnownKind(g.type); })) {
        return;
    }
    Node* parent = popupParent(world);
    if (!parent) {
        log().error("GiftCard: the scene has no Canvas for the gift cards");
        return;
    }
    Node* root = world.instantiate(GiftCard::kPrefab, *parent);
    if (!root) return;
    auto* popup = root->getComponent<GiftCard>();
    if (!popup) {
        log().error("GiftCard: the prefab {} has no GiftCard", GiftCard::kPrefab);
        // Without the component nothing would ever advance or close this node, so it is removed
        // and not left lying over the scene.
        root->destroy();
        return;
    }
    popup->gifts = std::move(gifts);
    root->hasRect = true;
    root->rect = RectTransform{};  // covers the layer it sits on
}

}  // namespace wordsky
