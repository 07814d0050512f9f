/*
 * Builds one list item per character and keeps a name label, a use button and a pair of buy
 * buttons matched to the item the pager settles on. The pager's page number is used directly as
 * the index into `characters`. Requests to use or buy go out through the socket and change nothing
 * here; the answers either store the new name or ask for the owned list again, and that list's
 * arrival repaints overlays and buttons. Both `awake` and `bindNodes` have to run before the other
 * operations, which use the services and elements without null checks.
 */
#include "menu/character_chooser.h"

#include <algorithm>

#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/socket_io_component.h"
#include "engine/animator.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/node_binder.h"
#include "engine/properties.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "engine/world.h"
#include "net/json_helper.h"
#include "net/value_text.h"

namespace wordsky {

void CharacterName::configure(Properties& p, const std::vector<TemplateElement>&) {
    name = p.string("name", name);
}

// The current members are passed as fallbacks, so an attribute the template leaves out keeps the
// default from the header.
void CharacterChooser::configure(Properties& p, const std::vector<TemplateElement>&) {
    list_ = p.string("list", list_);
    itemTemplate_ = p.string("itemTemplate", itemTemplate_);
}

void CharacterChooser::awake() {
    lang_ = &service<Languages>();
    socket_ = &service<core::SocketIOComponent>();
}

void CharacterChooser::bindNodes(const NodeBinder& nodes) {
    changeCharacterPopup = &nodes.require("changeCharacterPopup");
    changeCharacterListObject = &nodes.require<Pager>("changeCharacterListObject");
    changeCharacterContainer = &nodes.require("changeCharacterContainer");
    changeCharacterNameText = &nodes.require<Text>("changeCharacterNameText");
    changeCharacterUseButton = &nodes.require("changeCharacterUseButton");
    // The use button is held twice: as a node to switch it on and off, and as an image to dim it
    // through its alpha.
    changeCharacterUseButtonImage_ = &nodes.require<Image>("changeCharacterUseButton");
    changeCharacterUseButtonText_ = &nodes.require<Text>(*changeCharacterUseButton, "Text");
    changeCharacterBuyButtons = &nodes.require("changeCharacterBuyButtons");
    changeCharacterBuyWithTPButtonText_ =
        &nodes.require<Text>(nodes.require("changeCharacterBuyWithTPButton"), "Text");
    changeCharacterBuyWithRubyButtonText_ =
        &nodes.require<Text>(nodes.require("changeCharacterBuyWithRubyButton"), "Text");
    // Whichever way the list turns (a swipe, an arrow, opening on the character in use), the
    // buttons follow the character it settles on.
    changeCharacterListObject->onPageSelected().addListener(
        guarded([this](int) { selectCharacter(); }));
}

// Meant to run once per container: items are appended without clearing earlier children, while
// `characters` is replaced. When the resource is missing it returns before touching either, so
// with no characters loaded `shownCharacter` gives null and the requests do nothing.
void CharacterChooser::buildList() {
    const std::optional<std::string> text = world().resources().text(list_);
    if (!text) {
        log().error("CharacterChooser: the character list \"{}\" is missing", list_);
        return;
    }
    const CharacterList list = CharacterList::parse(*text);
    for (const std::string& issue : list.issues())
        log().warn("CharacterChooser: {} is left out of the chooser", issue);
    characters = list.characters();
    for (const CharacterOffer& character : characters) {
        Node* item = world().instantiate(itemTemplate_, *changeCharacterContainer);
        if (!item) continue;
        item->setName(character.name);
        item->scale = {1, 1, 1};
        // The character's name doubles as the sprite's file name, so a character "A" needs a
        // picture at "Images/Karakterler/A". An item without the picture node or its image is
        // still kept.
        if (Node* picture = item->find("Mask/Image")) {
            if (auto* image = picture->getComponent<Image>())
                image->setSprite("Images/Karakterler/" + character.name);
        }
        // This key, not the node's name, is what `changeCharacterButton` and `characterReload`
        // compare later.
        if (auto* key = item->getComponent<CharacterName>()) key->name = character.name;
    }
    changeCharacterListObject->select(0, true);
}

// Has to run before the chooser opens, or there is no name to find the item by. Afterwards
// `karakterKullanResponse` writes the preference and this copy together, so the two stay equal
// without another read.
void CharacterChooser::readCharacterInUse() {
    nowCharacterName = prefGet(world().prefs(), pref::characterName);
}

void CharacterChooser::changeCharacterButton() {
    changeCharacterPopup->setActive(true);
    if (auto* animator = changeCharacterPopup->getComponent<Animator>())
        animator->play("OpenPopup");
    // Children without a key are passed over but still counted, because `index` has to be the
    // position in the container. The first match ends the search.
    for (std::size_t index = 0; index < changeCharacterContainer->childCount(); ++index) {
        auto* key = changeCharacterContainer->childAt(index)->getComponent<CharacterName>();
        if (key && key->name == nowCharacterName) {
            changeCharacterListObject->select(static_cast<int>(index), true);
            break;
        }
    }
    lang_->trackEvent("3", {Languages::CreateEventData("scene", "ChangeCharacter")});
}

// With an animator the popup is not deactivated here; only the closing state is started.
void CharacterChooser::closeChooser() {
    if (auto* animator = changeCharacterPopup->getComponent<Animator>()) {
        animator->play("ClosePopup");
    } else {
        changeCharacterPopup->setActive(false);
    }
}

// A negative step turns back. The sum is not clamped here: from page 0 a step of -1 asks the pager
// for page -1.
void CharacterChooser::turn(int step) {
    changeCharacterListObject->select(changeCharacterListObject->currentPage() + step);
}

void CharacterChooser::sahipOldugunKarakterler(const net::SocketIOEvent& e) {
    if (!e.data || !e.data->is_object() || !e.data->contains("karakterListesi")) {
        log().warn("MainMenu: \"sahipOldugunKarakterler\" without its list is ignored");
        return;
    }
    try {
        // The assignment happens only after the whole array has been mapped, so an exception
        // leaves the previous owned list in place.
        charactersHave = net::JsonHelper::mapJsonArray<CharacterHave>((*e.data)["karakterListesi"]);
    } catch (const net::JsonMappingError& error) {
        log().warn("MainMenu: \"sahipOldugunKarakterler\" is ignored: {}", error.what());
        return;
    }
    characterReload();
    selectCharacter();
}

// Exact, case-sensitive comparison. Until the first owned list arrives nothing counts as owned, so
// the buy buttons are shown for every character.
bool CharacterChooser::owned(const std::string& name) const {
    return std::any_of(charactersHave.begin(), charactersHave.end(),
                       [&](const CharacterHave& have) { return have.name == name; });
}

void CharacterChooser::characterReload() {
    for (const auto& item : changeCharacterContainer->children()) {
        auto* key = item->getComponent<CharacterName>();
        if (!key || !owned(key->name)) continue;
        if (Node* filter = item->child("Filtre")) filter->setActive(false);
    }
}

// Null also covers a page outside `characters`: with an empty list, page 0 already fails the size
// test. The sign is tested before the cast because a negative page would become a huge unsigned
// number. The pointer is valid until `buildList` replaces the vector.
const CharacterOffer* CharacterChooser::shownCharacter() const {
    const int index = changeCharacterListObject->currentPage();
    if (index < 0 || static_cast<std::size_t>(index) >= characters.size()) return nullptr;
    return &characters[static_cast<std::size_t>(index)];
}

void CharacterChooser::selectCharacter() {
    const CharacterOffer* character = shownCharacter();
    if (!character) return;
    changeCharacterNameText->setText(character->name);
    // The use button and the buy buttons exclude each other, so both branches set both. The
    // character in use keeps an active button that is only dimmed to 0.67 and labelled "used".
    if (owned(character->name)) {
        const bool inUse = character->name == nowCharacterName;
        changeCharacterUseButtonText_->setText(lang_->GetText(inUse ? "used" : "use"));
        changeCharacterUseButtonImage_->setColor({1, 1, 1, inUse ? kInUseAlpha : kUsableAlpha});
        changeCharacterUseButton->setActive(true);
        changeCharacterBuyButtons->setActive(false);
    } else {
        changeCharacterBuyWithTPButtonText_->setText(std::to_string(character->tp));
        changeCharacterBuyWithRubyButtonText_->setText(std::to_string(character->ruby));
        changeCharacterUseButton->setActive(false);
        changeCharacterBuyButtons->setActive(true);
    }
}

void CharacterChooser::characterUse() {
    const CharacterOffer* character = shownCharacter();
    if (!socket_->IsConnected() || !character || character->name.empty()) return;
    // The character in use is sent again too; the server answers "already".
    socket_->Emit("karakterKullan", nlohmann::json{{"characterName", character->name}});
}

// Only the name is sent. Ownership and the balance are not tested here; the outcome arrives in
// `karakterSatinalResponse`.
void CharacterChooser::characterBuy() {
    const CharacterOffer* character = shownCharacter();
    if (!socket_->IsConnected() || !character || character->name.empty()) return;
    socket_->Emit("karakterSatinal", nlohmann::json{{"characterName", character->name}});
}

void CharacterChooser::karakterKullanResponse(const net::SocketIOEvent& e) {
    // A field that is absent becomes "", which then counts as a failed request.
    const std::string response = net::fieldText(e.data, "response").value_or("");
    const std::string name = net::fieldText(e.data, "characterName").value_or("");
    if (response != "true") {
        log().info(response == "already" ? "Zaten Kullanımda" : "Kullanım isteği başarısız.");
        return;
    }
    // A success without a name would leave every portrait blank.
    if (name.empty()) {
        log().warn("MainMenu: \"karakterKullanResponse\" without a character is ignored");
        return;
    }
    // The name is stored before the owned list is requested, because that answer runs
    // `selectCharacter`, which compares against `nowCharacterName` to switch the button from "use"
    // to "used".
    Prefs& prefs = world().prefs();
    prefSet(prefs, pref::characterName, name);
    prefSet(prefs, pref::reloadCharacterImage, 1);
    nowCharacterName = name;
    socket_->Emit("sahipOlduguKarakterListesiGetir");
}

// The balances are reloaded before the answer is looked at, so this happens for refusals too. When
// `tellIfNotSaved` returns true, handling ends there. A successful purchase does not edit
// `charactersHave`; it requests the list again, and `sahipOldugunKarakterler` removes the overlay.
void CharacterChooser::karakterSatinalResponse(const net::SocketIOEvent& e) {
    socket_->ReloadTeviPuanAndRuby();
    const std::string response = net::fieldText(e.data, "response").value_or("");
    log().info("MainMenu: character purchase \"{}\", TP now {}", response,
               net::fieldText(e.data, "newTP").value_or("?"));
    if (lang_->tellIfNotSaved(response)) return;
    if (response == "true") {
        socket_->Emit("sahipOlduguKarakterListesiGetir");
    } else if (response == "already") {
        lang_->notificationPopup("error", "alreadyCharacter", "okay");
    } else {
        lang_->notificationPopup("yetersizTP", "yetersizTPContent", "okay");
    }
}

}  // namespace wordsky
