/*
 * Sells eggs by kind number and opens the bought one. Parsed prices fill the store tiles and the
 * buy popup; choosing an egg records its number, which `buyObj` later sends with the currency.
 * Nothing is granted locally: `SocketMagazaSatinAlResponse` reads the server's answer, and
 * `openEgg` builds the opening popup and hands it to `EggAwards`, binding first and starting
 * second. The text "0" stands for "not sold this way" throughout, and an egg without an offer has
 * its tile hidden.
 */
#include "menu/egg_store.h"

#include <cmath>

#include "core/languages.h"
#include "core/popup.h"
#include "core/socket_io_component.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/node_binder.h"
#include "engine/properties.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "engine/world.h"
#include "menu/egg_awards.h"
#include "net/json_helper.h"
#include "net/value_text.h"

namespace wordsky {
namespace {

/// Where the egg of the egg-opening popup is, from the popup's root.
constexpr const char* kEggPath = "Container/SafeAreaPanel/Platform_Egg/Container_Egg/Egg";

/// A price as the popup shows it; "0" hides its button.
std::string priceText(const EggOffer* offer, bool inTp) {
    // No offer and a price of 0 give the same text, so callers need only one test to hide a
    // button.
    if (!offer) return "0";
    return std::to_string(inTp ? offer->tp : offer->ruby);
}

/// Anchors `element` at `x` (0 to 1) of its parent's width.
void centreHorizontally(Node& element, float x) {
    element.rect.anchorMin.x = x;
    element.rect.anchorMax.x = x;
}

// Accepts null so that the result of `getComponent` can be passed straight in.
void setSprite(Image* image, const std::string& sprite) {
    if (image) image->setSprite(sprite);
}

}  // namespace

const std::vector<EggStore::EggKind>& EggStore::eggKinds() {
    // Built on the first call and kept for the rest of the program, so references handed out by
    // `eggKind` stay valid. The kinds have to run from 1 without gaps, since `kind - 1` is the
    // slot in `tiles_`.
    static const std::vector<EggKind> kinds = {
        {1, "brownEgg", "Images/Store/bronzeEgg/0", "Images/Store/eggShadow",
         "Images/Store/bronzeEgg"},
        {2, "blueEgg", "Images/Store/silverEgg/0", "Images/Store/eggShadow",
         "Images/Store/silverEgg"},
        {3, "greenEgg", "Images/Store/goldEgg/0", "Images/Store/eggShadow", "Images/Store/goldEgg"},
        {4, "purpleEgg", "Images/Store/sapphireEgg/0", "Images/Store/eggShadow",
         "Images/Store/sapphireEgg"},
    };
    return kinds;
}

// An unknown number gives the first entry instead of failing: 0 or 9 both return the brown egg.
const EggStore::EggKind& EggStore::eggKind(int kind) {
    for (const EggKind& k : eggKinds()) {
        if (k.kind == kind) return k;
    }
    return eggKinds().front();
}

void EggStore::configure(Properties& p, const std::vector<TemplateElement>&) {
    prices_ = p.string("prices", prices_);
    openingPopup_ = p.string("openingPopup", openingPopup_);
    buySound_ = p.string("buySound", buySound_);
}

void EggStore::awake() {
    // The services are fetched before the prices are read, because the early return for missing
    // prices must still leave them usable for the other methods.
    lang_ = &service<Languages>();
    socket_ = &service<core::SocketIOComponent>();
    const std::optional<std::string> text = world().resources().text(prices_);
    if (!text) {
        log().error("EggStore: the egg prices \"{}\" are missing; no egg can be bought", prices_);
        return;
    }
    offers_ = EggOffers::parse(*text);
    for (const std::string& issue : offers_.issues())
        log().warn("EggStore: {} is left out of the store", issue);
    // Only tiles that are already bound can be painted here; empty slots are skipped.
    showTilePrices();
}

void EggStore::showTilePrices() {
    for (const EggKind& kind : eggKinds()) {
        Node* tile = tiles_[static_cast<std::size_t>(kind.kind - 1)];
        if (!tile) continue;
        const EggOffer* offer = offers_.find(kind.kind);
        // The tile names the cheaper way in: TP where the egg is sold for TP.
        const bool inTp = offer && offer->tp > 0;
        // An egg at 200 TP and 5 rubies shows "200" with the points icon; at 0 TP and 5 rubies it
        // shows "5" with the ruby icon. Without an offer the text is "0", but the tile is hidden
        // below.
        const std::string price = priceText(offer, inTp);
        if (Node* label = tile->find("Price/Text")) {
            if (auto* text = label->getComponent<Text>()) text->setText(price);
        }
        if (Node* icon = tile->find("Price/Icon")) {
            setSprite(icon->getComponent<Image>(),
                      inTp ? "Images/Icons/points" : "Images/Icons/ruby");
        }
        tile->setActive(offer != nullptr);
    }
}

void EggStore::bindNodes(const NodeBinder& nodes) {
    storeContainer = &nodes.require("storeContainer");
    eggPopup = &nodes.require("eggPopup");
    // The paths from here on are relative to `eggPopup`, which therefore has to be bound first.
    eggShadow_ = &nodes.require<Image>(*eggPopup, "eggImgContent/eggShadow");
    egg_ = &nodes.require<Image>(*eggPopup, "eggImgContent/Egg");
    eggName_ = &nodes.require<Text>(*eggPopup, "Content/EggName");
    contents_ = &nodes.require<Text>(*eggPopup, "Content/Cikabilecekler");
    contentsList_ = &nodes.require<Text>(*eggPopup, "Content/CikabileceklerAciklama");
    buyWithTP_ = &nodes.require(*eggPopup, "Content/Buttons/buyWithTP");
    buyWithTPText_ = &nodes.require<Text>(*eggPopup, "Content/Buttons/buyWithTP/Text");
    buyWithRuby_ = &nodes.require(*eggPopup, "Content/Buttons/buyWithRuby");
    buyWithRubyText_ = &nodes.require<Text>(*eggPopup, "Content/Buttons/buyWithRuby/Text");
    // Tiles are optional, unlike the elements above: a kind without its "StoreEgg" node leaves a
    // null slot, which `showTilePrices` skips.
    for (const EggKind& kind : eggKinds())
        tiles_[static_cast<std::size_t>(kind.kind - 1)] =
            nodes.optional("StoreEgg" + std::to_string(kind.kind));
}

void EggStore::buyEggPopup(int kind) {
    // Recorded before the popup is shown, because `buyObj` is given only the currency and takes
    // the product from here.
    storeSecilenUrun = kind;
    const EggKind& shown = eggKind(kind);
    const EggOffer* offer = offers_.find(shown.kind);
    setSprite(eggShadow_, shown.shadowSprite);
    setSprite(egg_, shown.eggSprite);
    eggName_->setText(lang_->GetText(shown.nameKey));
    contents_->setText(lang_->GetText("contents"));
    contentsList_->setText(lang_->GetText("profile_jokers") + "\nTP\nRuby");
    const std::string tp = priceText(offer, true);
    const std::string ruby = priceText(offer, false);
    buyWithTPText_->setText(tp);
    buyWithRubyText_->setText(ruby);
    // For an egg at 100 TP and 0 rubies the ruby button is hidden and the TP button moves to the
    // middle at 0.5; with both prices above 0 they stand at 0.25 and 0.75.
    buyWithTP_->setActive(tp != "0");
    buyWithRuby_->setActive(ruby != "0");
    // A single way to pay sits in the middle of the row; two share it.
    const bool both = tp != "0" && ruby != "0";
    centreHorizontally(*buyWithTP_, both ? 0.25f : 0.5f);
    centreHorizontally(*buyWithRuby_, both ? 0.75f : 0.5f);
    eggPopup->setActive(true);
    if (auto* animator = eggPopup->getComponent<Animator>()) animator->play("openBuyEggPopup");
}

void EggStore::buyCharacterPopup(int product) {
    storeSecilenUrun = product;
}

// With an animator the popup stays active here and only its closing state is started; without one
// it is hidden at once.
void EggStore::closeEggPopup() {
    if (auto* animator = eggPopup->getComponent<Animator>()) {
        animator->play("ClosePopup");
    } else {
        eggPopup->setActive(false);
    }
}

// Does nothing while disconnected. The product number travels as text, for example "birim": "ruby"
// with "urun": "3", and no price is sent.
void EggStore::buyObj(const std::string& currency) {
    if (!socket_->IsConnected()) return;
    socket_->Emit("magazaSatinAl",
                  nlohmann::json{{"birim", currency}, {"urun", std::to_string(storeSecilenUrun)}});
}

void EggStore::scrollToSection(const std::string& section) {
    Node* target = storeContainer->child(section);
    if (!target) {
        log().warn("EggStore: the store has no section \"{}\"", section);
        return;
    }
    // The section's distance from its anchor becomes the scroll offset: a section at y -800 gives
    // 800 - 225 = 575. One at y -100 gives -125, a value left for the clamp below to deal with.
    storeContainer->rect.anchoredPosition = {0.0f,
                                             std::abs(target->rect.anchoredPosition.y) - 225.0f};
    // A section near the end comes no higher than the end of the store allows.
    Node* viewport = storeContainer->parent();
    if (auto* scroll = viewport ? viewport->getComponent<ScrollView>() : nullptr) {
        // `clampContent` works on the scroll view's own content, so it is called only when that
        // content is this container.
        if (scroll->content() == storeContainer) scroll->clampContent();
    }
}

void EggStore::SocketMagazaSatinAlResponse(const net::SocketIOEvent& e) {
    // Requested before the answer is examined, so the shown balances are refreshed after refusals
    // as well as purchases.
    socket_->ReloadTeviPuanAndRuby();
    const std::string response = net::fieldText(e.data, "response").value_or("");
    if (lang_->tellIfNotSaved(response)) return;
    if (response != "true") {
        // The refusal names the currency that was tried, which picks the notice. With any other or
        // no currency the method ends without one.
        const std::string currency = net::fieldText(e.data, "birim").value_or("");
        if (currency == "ruby") {
            lang_->notificationPopup("yetersizRuby", "yetersizRubyContent", "okay");
        } else if (currency == "tevi") {
            lang_->notificationPopup("yetersizTP", "yetersizTPContent", "okay");
        }
        return;
    }
    std::vector<Kazanilanlar> contents;
    try {
        // `contains` is false for JSON that is not an object, so no separate type test is needed.
        // A missing key leaves `contents` empty for the check below; entries that cannot be mapped
        // throw instead.
        if (e.data && e.data->contains("kazanilanlar"))
            contents = net::JsonHelper::mapJsonArray<Kazanilanlar>((*e.data)["kazanilanlar"]);
    } catch (const net::JsonMappingError& error) {
        log().warn("MainMenu: the contents of the bought egg cannot be read: {}", error.what());
        return;
    }
    // The egg was bought all the same; only what to open is unknown.
    if (contents.empty()) {
        log().warn("MainMenu: \"magazaSatinAlResponse\" names no egg to open");
        return;
    }
    // Only the first entry is opened. It lives in a local vector, so `openEgg` may use the
    // reference only during this call; `StartEgg` copies the rewards it needs later.
    openEgg(contents.front());
}

void EggStore::openEgg(const Kazanilanlar& contents) {
    Node* front = world().findByName("FrontCanvas");
    if (!front) {
        log().error("EggStore: the scene has no FrontCanvas for the egg");
        return;
    }
    Node* popup = world().instantiate(openingPopup_, *front);
    if (!popup) return;
    popup->hasRect = true;
    popup->rect = RectTransform{};  // covers the layer it sits on
    popup->scale = {1, 1, 1};
    Node* eggNode = popup->find(kEggPath);
    auto* egg = eggNode ? eggNode->getComponent<EggAwards>() : nullptr;
    // From here on a failure destroys the popup that was just created, so that no egg that cannot
    // be opened stays on the front layer.
    if (!egg) {
        log().error("EggStore: the popup {} has no EggAwards at {}", openingPopup_, kEggPath);
        popup->destroy();
        return;
    }
    try {
        // Has to precede `StartEgg`, which puts its cards into the container found here. It throws
        // when an element is missing, and the purchase itself is not affected by that.
        egg->bindPopup(*popup);
    } catch (const TemplateError& error) {
        log().error("EggStore: {}", error.what());
        popup->destroy();
        return;
    }
    // Played only once binding has succeeded. A scene without the "SoundEffect" node or its audio
    // source opens the egg silently.
    if (Node* fx = world().findByName("SoundEffect")) {
        if (auto* source = fx->getComponent<AudioSource>()) source->playOneShot(buySound_);
    }
    // The egg's picture and its hidden cards are put in before the popup is activated and its
    // opening animation starts.
    egg->StartEgg(contents);
    popup->setActive(true);
    if (auto* animator = popup->getComponent<Animator>()) animator->play("OpenPopup");
}

}  // namespace wordsky
