// The character chooser of the main menu on the real game: the list from the shared file, the
// owned marks, the use and buy buttons, every answer and the portraits that follow a use.
#include "menu/character_chooser.h"

#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "store_fixture.h"

namespace wordsky {
namespace {

using nlohmann::json;
using test::LogLines;

// Builds the server's owned-characters message. owned({"Owl", "Fox"}) gives {"karakterListesi":
// [{"name": "Owl"}, {"name": "Fox"}]}, and owned({}) gives an empty array under the same key,
// which is a readable list and not an error.
json owned(std::initializer_list<const char*> names) {
    json list = json::array();
    for (const char* name : names) list.push_back({{"name", name}});
    return {{"karakterListesi", list}};
}

// Finds the chooser's nodes by name, afresh on each call, so nothing goes stale between steps. The
// lookups are dereferenced at once, so a test has to call open() before using them.
struct Chooser : test::StoreMenu {
    CharacterChooser& chooser() {
        return *h->anyNode("changeCharacterPopup")->getComponent<CharacterChooser>();
    }
    Pager& list() { return *h->anyNode("changeCharacterListObject")->getComponent<Pager>(); }
    Node& item(const std::string& character) {
        return *h->anyNode("changeCharacterContainer")->child(character);
    }
    // True means not owned: the Filtre child is active on characters the player lacks and switched
    // off once the owned list names them.
    bool marked(const std::string& character) {
        return item(character).child("Filtre")->activeSelf();
    }
    void openChooser() {
        h->press("changeCharacterButton");
        h->advance(0.5);
    }
    // The index is the place in the shipped list, counted from 0: 1 is Fox and 2 is Cat.
    void showCharacter(int index) {
        list().select(index);
        h->advance(0.4);
    }
    // The alpha tells the two states of the button apart: 0.67 for the character in use, 1 for an
    // owned one that can be chosen.
    float useAlpha() {
        return h->anyNode("changeCharacterUseButton")->getComponent<Image>()->color().a;
    }
    // A missing node or image gives "?", so a comparison fails with a readable value instead of
    // dereferencing null.
    std::string sprite(const std::string& name) {
        Node* node = h->anyNode(name);
        auto* image = node ? node->getComponent<Image>() : nullptr;
        return image ? image->sprite() : "?";
    }
};

TEST_F(Chooser, EveryCharacterOfTheListAndWithAnEmptyOwnedListEveryPrice) {
    open();
    const auto& characters = chooser().characters;
    Node* container = h->anyNode("changeCharacterContainer");
    // Both sizes are asserted, not just expected, because the loop below indexes the list and the
    // container's children side by side.
    ASSERT_EQ(characters.size(), 20u) << "the shipped list";
    ASSERT_EQ(container->childCount(), characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        Node* entry = container->childAt(i);
        EXPECT_EQ(entry->getComponent<CharacterName>()->name, characters[i].name);
        EXPECT_EQ(entry->find("Mask/Image")->getComponent<Image>()->sprite(),
                  "Images/Karakterler/" + characters[i].name);
    }
    EXPECT_EQ(list().pageCount(), 20);
    // Opening the menu asks for the owned list once by itself, before the chooser is ever shown.
    EXPECT_EQ(h->server().countEmitted("sahipOlduguKarakterListesiGetir"), 1);

    h->push("sahipOldugunKarakterler", owned({}));
    // Clearing here means the playerEvent read below was sent by opening the chooser, not by the
    // menu's start.
    h->server().clearEmitted();
    openChooser();
    EXPECT_NE(h->server().lastEmitted("playerEvent")->data->dump().find("ChangeCharacter"),
              std::string::npos);
    for (const auto& character : characters) EXPECT_TRUE(marked(character.name)) << character.name;
    showCharacter(1);
    EXPECT_EQ(h->textOf("changeCharacterNameText"), "Fox");
    // A character that is not owned swaps the use button for the pair of buy buttons, each with
    // its own price.
    EXPECT_FALSE(shown("changeCharacterUseButton"));
    ASSERT_TRUE(shown("changeCharacterBuyButtons"));
    EXPECT_EQ(
        h->anyNode("changeCharacterBuyWithTPButton")->child("Text")->getComponent<Text>()->text(),
        "500");
    EXPECT_EQ(
        h->anyNode("changeCharacterBuyWithRubyButton")->child("Text")->getComponent<Text>()->text(),
        "30");
    h->press("nextCharacter");
    h->advance(0.4);
    EXPECT_EQ(h->textOf("changeCharacterNameText"), "Cat") << "the arrows turn the list";
}

TEST_F(Chooser, TheCharacterInUseIsDimmedAndChoosingItAgainAsksTheServerAnyway) {
    open("Fox");
    // The list order of the message does not matter for the page: Fox stands second here, but page
    // 1 below comes from its place in the shipped list.
    h->push("sahipOldugunKarakterler", owned({"Owl", "Fox"}));
    openChooser();
    EXPECT_EQ(list().currentPage(), 1) << "opened on the character in use";
    EXPECT_EQ(h->textOf("changeCharacterNameText"), "Fox");
    ASSERT_TRUE(shown("changeCharacterUseButton"));
    EXPECT_FALSE(shown("changeCharacterBuyButtons"));
    EXPECT_EQ(h->anyNode("changeCharacterUseButton")->child("Text")->getComponent<Text>()->text(),
              text("used"));
    EXPECT_FLOAT_EQ(useAlpha(), 0.67f);
    EXPECT_FALSE(marked("Owl"));
    EXPECT_FALSE(marked("Fox"));
    EXPECT_TRUE(marked("Cat"));

    // The button stays live although it is dimmed. The request still goes out, and the "already"
    // answer brings up no popup.
    h->press("characterUse");
    EXPECT_EQ(h->waitEmitted("karakterKullan"), (json{{"characterName", "Fox"}}));
    h->push("karakterKullanResponse", json{{"response", "already"}, {"characterName", "Fox"}});
    EXPECT_TRUE(h->popups().empty());

    // Page 0 is owned but not in use, so its button reads "use" and is back at full alpha.
    showCharacter(0);
    EXPECT_EQ(h->anyNode("changeCharacterUseButton")->child("Text")->getComponent<Text>()->text(),
              text("use"));
    EXPECT_FLOAT_EQ(useAlpha(), 1.0f);
}

TEST_F(Chooser, AUseStoresTheCharacterAndEveryPortraitFollowsWhileFailuresOnlyLog) {
    open();
    h->push("sahipOldugunKarakterler", owned({"Owl", "Fox"}));
    // An answer and a part of the one log line it must cause. The last two rows say "true" but
    // carry no name or an empty one: success without a character counts as a failure, so an empty
    // name never reaches the prefs.
    struct Case {
        json answer;
        const char* logged;
    } failures[] = {
        {{{"response", "already"}, {"characterName", "Fox"}}, "Zaten Kullanımda"},
        {{{"response", "notOwned"}, {"characterName", "Fox"}}, "Kullanım isteği başarısız."},
        {{{"response", "true"}}, "without a character"},
        {{{"response", "true"}, {"characterName", ""}}, "without a character"},
    };
    for (const auto& c : failures) {
        // Made before the push and anew for each answer, so the count of 1 belongs to this answer
        // alone, even where two rows expect the same text.
        LogLines log;
        h->server().clearEmitted();
        h->push("karakterKullanResponse", c.answer);
        h->advance(0.2);
        EXPECT_EQ(log.count(c.logged), 1u) << c.answer;
        // Owl is the character in use from the start; a failed answer must leave it there,
        // although two of them name Fox.
        EXPECT_EQ(prefGet(h->prefs(), pref::characterName), "Owl") << c.answer;
        EXPECT_TRUE(h->popups().empty()) << c.answer;
        EXPECT_EQ(h->server().countEmitted("sahipOlduguKarakterListesiGetir"), 0) << c.answer;
    }

    h->server().clearEmitted();
    // The one answer that succeeds: it stores the name, updates the chooser and asks for the owned
    // list again. The frames run before the checks let the portraits notice the change.
    h->push("karakterKullanResponse", json{{"response", "true"}, {"characterName", "Fox"}});
    h->advance(0.3);
    EXPECT_EQ(prefGet(h->prefs(), pref::characterName), "Fox");
    EXPECT_EQ(prefGet(h->prefs(), pref::reloadCharacterImage), 0) << "a portrait took it";
    EXPECT_EQ(chooser().nowCharacterName, "Fox");
    EXPECT_EQ(h->server().countEmitted("sahipOlduguKarakterListesiGetir"), 1);
    // The top bar, the home page and the duel search each show the new portrait.
    for (const char* portrait : {"Character", "homeCharacter"})
        EXPECT_EQ(sprite(portrait), "Images/Karakterler/Fox") << portrait;
    // The duel search has a portrait of its own, so its page is opened to look at it and closed
    // again before the chooser is used.
    h->press("playButton");
    h->advance(0.3);
    EXPECT_EQ(sprite("playVSChar1Image"), "Images/Karakterler/Fox");
    h->press("closePlayButton");
    h->advance(0.5);
    h->push("sahipOldugunKarakterler", owned({"Owl", "Fox"}));
    openChooser();
    // The chooser now opens on Fox, the character just put into use, without a restart of the
    // menu.
    EXPECT_EQ(list().currentPage(), 1);
    EXPECT_FLOAT_EQ(useAlpha(), 0.67f);
}

TEST_F(Chooser, EveryPurchaseAnswerReloadsTheBalancesAndARefusalExplainsItself) {
    open();
    h->push("sahipOldugunKarakterler", owned({"Owl", "Fox"}));
    openChooser();
    showCharacter(2);
    h->press("characterBuy");
    EXPECT_EQ(h->waitEmitted("karakterSatinal"), (json{{"characterName", "Cat"}}))
        << "the name only: the server picks the price";

    // One purchase answer and its effects. An empty response is treated like "notEnough", and only
    // "true" leads to a new request for the owned list.
    struct Case {
        const char* response;
        const char* title;  // "" for no popup
        const char* content;
        bool asksForTheList;
    } cases[] = {
        {"already", "error", "alreadyCharacter", false},
        {"notEnough", "yetersizTP", "yetersizTPContent", false},
        {"", "yetersizTP", "yetersizTPContent", false},
        {"notSaved", "error", "notSavedDesc", false},  // the server could not store it
        {"true", "", "", true},
    };
    for (const auto& c : cases) {
        h->server().clearEmitted();
        // Each answer carries newTP, yet the balances are still requested from the server with
        // getTPandRuby.
        h->push("karakterSatinalResponse", json{{"response", c.response}, {"newTP", "120"}});
        h->advance(0.5);
        EXPECT_EQ(h->server().countEmitted("getTPandRuby"), 1) << c.response;
        EXPECT_EQ(h->server().countEmitted("sahipOlduguKarakterListesiGetir"),
                  c.asksForTheList ? 1 : 0)
            << c.response;
        if (*c.title) {
            EXPECT_EQ(popupTitle(), title(c.title)) << c.response;
            EXPECT_TRUE(h->showsText(text(c.content))) << c.response;
            // A message left open would be seen by the next case, and the last one expects no
            // popup at all.
            closeMessage();
        } else {
            EXPECT_TRUE(h->popups().empty()) << c.response;
        }
    }
    EXPECT_EQ(prefGet(h->prefs(), pref::characterName), "Owl") << "bought, not put into use";
    // Buying alone does not unlock the item; the next owned list does. The chooser still shows
    // Cat, so its buy buttons give way to the use button at once.
    h->push("sahipOldugunKarakterler", owned({"Owl", "Fox", "Cat"}));
    EXPECT_FALSE(marked("Cat"));
    EXPECT_TRUE(shown("changeCharacterUseButton"));
}

TEST_F(Chooser, AnUnreadableOwnedListOrAnUnknownCharacterInUseLeavesTheChooserAsItWas) {
    open("Explorer");
    h->push("sahipOldugunKarakterler", owned({"Owl", "Cat"}));
    openChooser();
    // Page 3 is neither the first page nor that of an owned character, so finding it again after
    // closing and reopening shows that the list was not moved.
    showCharacter(3);
    h->press("closeChangeCharacter");
    h->advance(0.5);
    openChooser();
    EXPECT_EQ(list().currentPage(), 3) << "no item is called Explorer";

    // Four wrong shapes: no list at all, a list sent as a string of JSON, a name that is a number,
    // and an entry that is a bare string instead of an object.
    const json unreadable[] = {
        json::object(),
        {{"karakterListesi", "[{\"name\":\"Dog\"}]"}},
        {{"karakterListesi", json::array({{{"name", 4}}})}},
        {{"karakterListesi", json::array({"Dog"})}},
    };
    for (const json& answer : unreadable) {
        LogLines log;
        h->push("sahipOldugunKarakterler", answer);
        EXPECT_EQ(log.count("sahipOldugunKarakterler"), 1u) << answer;
        // The two names are those of the first, readable list. A rejected message neither empties
        // it nor adds Dog, though two of the messages spell that name out.
        EXPECT_EQ(chooser().charactersHave.size(), 2u) << answer;
        EXPECT_TRUE(marked("Dog")) << answer;
        EXPECT_FALSE(marked("Cat")) << answer;
    }
    // An owned mark is never taken back by a later, shorter list.
    h->push("sahipOldugunKarakterler", owned({"Owl"}));
    EXPECT_FALSE(marked("Cat"));
}

}  // namespace
}  // namespace wordsky
