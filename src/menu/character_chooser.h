#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/character_list.h"
#include "engine/component.h"
#include "net/socket_io_event.h"

namespace wordsky {

class Image;
class Languages;
class Node;
class NodeBinder;
class Pager;
class Text;
namespace core {
class SocketIOComponent;
}

/// The key of the character a chooser item shows.
class CharacterName : public Component {
  public:
    std::string typeName() const override { return "CharacterName"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;

    std::string name;
};

/// The main menu's character chooser: a snapping list of every character of the game's list,
/// in which the owned ones can be put into use and the others bought. It sits on the chooser
/// popup (`changeCharacterPopup`); the main menu binds its elements, builds the list at start,
/// routes the three answers to it and forwards the controls' operations. The server keeps which
/// characters a player owns and which one is in use; the chooser shows its last answer.
///
/// Template attributes: `list` (the character list's resource path, by default the shared
/// file) and `itemTemplate` (the prefab of one list item, with a `CharacterName`, a picture
/// "Mask/Image" and the not-owned overlay "Filtre").
class CharacterChooser : public Component {
  public:
    /// One owned character, as the server lists it.
    struct CharacterHave {
        std::string name;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(CharacterHave, name)
    };

    std::string typeName() const override { return "CharacterChooser"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void awake() override;

    /// Finds the chooser's elements in the main menu's template; a missing one fails the load.
    void bindNodes(const NodeBinder& nodes);

    /// Reads the character list and makes one list item per character, in list order. Entries
    /// the list leaves out are logged, one line each.
    void buildList();
    /// Takes the character in use from the preferences ("characterName").
    void readCharacterInUse();

    /// Opens the chooser on the character in use (where it was when no item has that name).
    void changeCharacterButton();
    void closeChooser();
    /// Turns the list by `step` items, as a swipe does.
    void turn(int step);

    /// The owned list arrived: marks the owned items and refreshes the buttons. A list that
    /// cannot be read leaves the chooser as it was.
    void sahipOldugunKarakterler(const net::SocketIOEvent& e);
    /// Hides the not-owned overlay of every owned item (an item is never marked again).
    void characterReload();
    /// Shows the name and the buttons of the character at the list's current item.
    void selectCharacter();
    /// Asks to put the shown character into use (only while connected).
    void characterUse();
    /// Asks to buy the shown character (only while connected); the server picks the price.
    void characterBuy();
    void karakterKullanResponse(const net::SocketIOEvent& e);
    void karakterSatinalResponse(const net::SocketIOEvent& e);

    /// The use button's image alpha for the character in use, and for any other owned one.
    static constexpr float kInUseAlpha = 0.67f;
    static constexpr float kUsableAlpha = 1.0f;

    // State the game names, readable by tests.
    std::vector<CharacterOffer> characters;
    std::vector<CharacterHave> charactersHave;
    std::string nowCharacterName;

  private:
    /// The character at the list's current item, or null when the list is empty.
    const CharacterOffer* shownCharacter() const;
    bool owned(const std::string& name) const;

    std::string list_ = CharacterList::kResourcePath;
    std::string itemTemplate_ = "Menu/CharacterItem";
    Languages* lang_ = nullptr;
    core::SocketIOComponent* socket_ = nullptr;

    Node* changeCharacterPopup = nullptr;
    Pager* changeCharacterListObject = nullptr;
    Node* changeCharacterContainer = nullptr;
    Text* changeCharacterNameText = nullptr;
    Node* changeCharacterUseButton = nullptr;
    Text* changeCharacterUseButtonText_ = nullptr;
    Image* changeCharacterUseButtonImage_ = nullptr;
    Node* changeCharacterBuyButtons = nullptr;
    Text* changeCharacterBuyWithTPButtonText_ = nullptr;
    Text* changeCharacterBuyWithRubyButtonText_ = nullptr;
};

}  // namespace wordsky
