// The friends page on the real main menu: the search, the three lists, the badges, the answers
// with their messages and refreshes, the action menu of a friend, the invitation and the tabs.
#include <gtest/gtest.h>

#include "engine/ui/ui_layout.h"
#include "menu/friend_lists.h"
#include "menu/friends_tabs.h"
#include "menu_test_support.h"

namespace wordsky {
namespace {

using nlohmann::json;

// Ids count up from 10 in argument order and are sent as strings: the first name gets "10", the
// second "11". The tests find rows by these ids, so Player_11 is the second name passed in.
// Changing the start value breaks those lookups. The online flag is the same for the whole list.
json players(std::initializer_list<const char*> names, bool online = true) {
    json list = json::array();
    int id = 10;
    for (const char* name : names) {
        list.push_back({{"id", std::to_string(id++)},
                        {"kullaniciAdi", name},
                        {"character", "Fox"},
                        {"isOnline", online}});
    }
    return list;
}

struct FriendsPage : test::MenuTest {
    /// The friends page as a player opens it; the page's own requests are cleared.
    void openPage() {
        open();
        h->press("selectPage:3");
        h->advance(0.8);
        h->server().clearEmitted();
    }
    // Plays the server's side: the friends, requests and search lists use the same key and differ
    // only by event name. The short settle gives the page time to build its rows before a test
    // reads them.
    void show(const char* event, const json& list) {
        h->push(event, json{{"oyuncuListesi", list}});
        settle(0.1);
    }
    // Sets the text on the field directly instead of typing it, so cases with quotes, tabs and
    // newlines need no key presses.
    void search(const std::string& text) {
        h->anyNode("searchFriendInputField")->getComponent<InputField>()->setText(text);
        h->press("searchFriendButton");
    }
    FriendLists& lists() { return *node("FriendsPage").getComponent<FriendLists>(); }
    // Returns the rows' texts in display order, with their running number, as in "1. Marmalade".
    // The Title row of the request list is not a player and is skipped; the other two containers
    // are empty when they have no players.
    std::vector<std::string> names(const std::string& container) {
        std::vector<std::string> out;
        for (Node* row : rows(node(container))) {
            if (row->name() != "Title") out.push_back(textAt(row->find("Name/Text")));
        }
        return out;
    }
};

TEST_F(FriendsPage, ASearchNeedsThreeCharactersAndClearsTheResultsFirst) {
    openPage();
    h->tap("**/Tabs/AddFriends");
    show("arkadasEkleListe", players({"Marmalade", "Marmot"}));
    EXPECT_EQ(names("playerFriendAddContainer"),
              (std::vector<std::string>{"1. Marmalade", "2. Marmot"}));

    // Outer blanks and all double quotes are dropped before the length is checked. M"ar"m becomes
    // Marm and goes out, while m"a" becomes ma, which is too short. Case is kept, and the Turkish
    // letters must arrive unchanged although they take more than one byte each.
    struct Case {
        std::string typed;
        std::string sent;  ///< "" when nothing goes out
    } cases[] = {
        {"ma", ""},         {"  ma  ", ""},       {"m\"a\"", ""}, {"mar", "mar"},
        {"  Mar  ", "Mar"}, {"M\"ar\"m", "Marm"}, {"Çağ", "Çağ"}, {"\t \n", ""},
    };
    for (const Case& c : cases) {
        // Each round begins with a filled list; otherwise the list would already be empty from the
        // round before and the check for clearing would prove nothing.
        show("arkadasEkleListe", players({"Old"}));
        h->server().clearEmitted();
        search(c.typed);
        settle(0.1);
        // This holds for the refused searches too: the old results go even when no request is
        // sent.
        EXPECT_TRUE(rows(node("playerFriendAddContainer")).empty()) << c.typed << ": cleared";
        if (c.sent.empty()) {
            EXPECT_EQ(requests(), std::vector<std::string>{}) << c.typed;
        } else {
            EXPECT_EQ(lastData("oyuncuAra"), (json{{"oyuncuAdi", c.sent}})) << c.typed;
        }
    }
}

TEST_F(FriendsPage, ASearchResultSendsTheFriendRequestOfItsPlayer) {
    openPage();
    h->tap("**/Tabs/AddFriends");
    show("arkadasEkleListe", players({"Marmalade", "Marmot"}));
    // Player_11 is Marmot, the second name, so a button wired to the first row or to a row index
    // would send the wrong id.
    Node* row = at("playerFriendAddContainer", "Player_11");
    EXPECT_EQ(spriteAt(row->find("Character/Container/Mask/Image")), "Images/Karakterler/Fox");
    h->tap("**/playerFriendAddContainer/Player_11/FriendAddButton");
    EXPECT_EQ(lastData("oyuncuArkadasIstegiGonder"), (json{{"id", "11"}}));
}

TEST_F(FriendsPage, TheRequestBadgesFollowTheRequestListAndItsTitleStays) {
    openPage();
    // These four nodes go on and off together: two badges, the list itself and its line. An empty
    // request list hides them all.
    const char* four[] = {"friendRequestHaveNotifi", "friendsBottomHaveNotifi",
                          "playerFriendRequestContainer", "playerFriendRequestLine"};
    // The order matters: shown, hidden, then shown again proves that hiding can be undone. The
    // last case also leaves the three rows that the checks after the loop work on.
    struct Case {
        json list;
        bool shown;
    } cases[] = {
        {players({"Asker"}), true}, {json::array(), false}, {players({"A1", "B2", "C3"}), true}};
    for (const Case& c : cases) {
        show("bekleyenArkadaslikIstekleri", c.list);
        for (const char* name : four)
            EXPECT_EQ(shown(&node(name)), c.shown) << name << " " << c.list;
        EXPECT_TRUE(at("playerFriendRequestContainer", "Title")) << "the title survives";
        // One more than the players, for the Title row. An empty list still leaves one row, and a
        // rebuild that kept old players would make the count too high.
        EXPECT_EQ(rows(node("playerFriendRequestContainer")).size(), c.list.size() + 1);
    }
    EXPECT_EQ(names("playerFriendRequestContainer"),
              (std::vector<std::string>{"1. A1", "2. B2", "3. C3"}));
    // Ids follow the names of the last list, so C3 is 12 and A1 is 10. Both answers work on the
    // same list, because no new one is pushed between the taps.
    h->tap("**/playerFriendRequestContainer/Player_12/ActionButtons/Accept");
    EXPECT_EQ(lastData("oyuncuArkadasIstegiKabulEt"), (json{{"id", "12"}}));
    h->tap("**/playerFriendRequestContainer/Player_10/ActionButtons/Reject");
    EXPECT_EQ(lastData("oyuncuArkadasIstegiReddet"), (json{{"id", "10"}}));
}

TEST_F(FriendsPage, EachAnswerHasItsMessageOrRefresh) {
    openPage();
    // Requests and messages are compared as whole vectors, so an extra one, a missing one or a
    // changed order fails. A message reads as title, slash, body. Accepting a friend refreshes
    // both lists, since the player moves from one to the other; declining refreshes only the
    // requests.
    struct Case {
        const char* answer;
        std::vector<std::string> requests;
        std::vector<std::string> messages;
    } cases[] = {
        {"successRequestSend", {}, {"SUCCESS! / Your friend request has been sent."}},
        {"alreadyRequestSend", {}, {"ERROR / You have already sent this player a friend request."}},
        {"successFriendsYesSend", {"arkadasListesiGetir", "bekleyenArkadaslikIstekleriGetir"}, {}},
        {"alreadyFriendsYesSend", {"arkadasListesiGetir", "bekleyenArkadaslikIstekleriGetir"}, {}},
        {"successFriendsDec", {"bekleyenArkadaslikIstekleriGetir"}, {}},
        {"successFriendDeleted",
         {"arkadasListesiGetir"},
         {"SUCCESS! / The friend has been removed from your list."}},
        {"alreadyNotYourFriend", {"arkadasListesiGetir"}, {}},
        {"playerOfflineSendedNotification",
         {},
         {"SUCCESS! / Your friend is offline. We have sent them a notification."}},
    };
    for (const Case& c : cases) {
        h->server().clearEmitted();
        h->push(c.answer);
        settle(0.3);
        EXPECT_EQ(requests(), c.requests) << c.answer;
        EXPECT_EQ(messages(), c.messages) << c.answer;
        // Popups of this answer are removed before the next is pushed, so that an old message is
        // not taken for the new answer's.
        for (Node* popup : h->popups()) popup->destroy();
        h->advance(0.1);
    }
}

TEST_F(FriendsPage, FriendsShowTheirOnlineStateAndTheInviteButtonInvitesThem) {
    openPage();
    json list = players({"Online", "Offline"});
    // players() gives one flag to the whole list, so the second friend, id 11, is set offline by
    // hand.
    list[1]["isOnline"] = false;
    show("arkadasListesi", list);
    EXPECT_EQ(names("playerFriendContainer"),
              (std::vector<std::string>{"1. Online", "2. Offline"}));
    EXPECT_EQ(spriteAt(at("playerFriendContainer", "Player_10/isOnline")), "Images/Friends/online");
    EXPECT_EQ(spriteAt(at("playerFriendContainer", "Player_11/isOnline")),
              "Images/Friends/offline");
    // The row carries its player's id in a component of its own, as the same string the server
    // sent.
    EXPECT_EQ(at("playerFriendContainer", "Player_11")->getComponent<ArkadasListeKisiID>()->id,
              "11");
    EXPECT_FALSE(shown(&node("FriendsEmptyHint")));
    // The invitation goes to the offline friend on purpose: being offline does not disable the
    // button. The button lies inside a row that opens the action menu when tapped, so the tap must
    // stop at the button.
    h->tap("**/playerFriendContainer/Player_11/InviteButton");
    EXPECT_EQ(lastData("davetGonder"), (json{{"id", "11"}}));
    EXPECT_FALSE(lists().miniDialogButtonDurum) << "the invite button is not the row";

    // With no friends left the hint takes the place of the rows.
    show("arkadasListesi", json::array());
    EXPECT_TRUE(rows(node("playerFriendContainer")).empty());
    EXPECT_TRUE(shown(&node("FriendsEmptyHint")));
}

TEST_F(FriendsPage, TheActionMenuFollowsItsRowAndAnotherRowOnlyClosesIt) {
    openPage();
    show("arkadasListesi", players({"First", "Second", "Third"}));
    h->tap("**/playerFriendContainer/Player_11");
    settle();
    Node& menu = node("miniDialog");
    EXPECT_TRUE(lists().miniDialogButtonDurum);
    EXPECT_EQ(lists().clickedMiniDialogKisiID, "11");
    EXPECT_TRUE(menu.getComponent<Animator>()->getBool("durum"));
    const Rect row = ui::screenRect(*at("playerFriendContainer", "Player_11"));
    const Rect below = ui::screenRect(menu);
    // Screen y grows upwards here, so y plus height is the menu's top edge. It must lie
    // kMenuBelowRow under the centre of the tapped row, within half a unit for rounding.
    EXPECT_NEAR(below.y + below.height, row.center().y - FriendLists::kMenuBelowRow, 0.5f)
        << "the menu's top just under its row";

    // Another row while the menu is open: the menu closes and opens for nobody.
    lists().miniDialogButton(*at("playerFriendContainer", "Player_12"));
    // The stored id is emptied rather than changed to 12. A menu that kept an id after closing
    // could send its next action for the wrong friend.
    EXPECT_FALSE(lists().miniDialogButtonDurum);
    EXPECT_EQ(lists().clickedMiniDialogKisiID, "");
    EXPECT_EQ(menu.getComponent<Animator>()->currentState(), "ClosePopup");
    EXPECT_FALSE(menu.getComponent<Animator>()->getBool("durum"));

    struct Case {
        const char* button;
        const char* event;
    } cases[] = {{"RemoveButton", "oyuncuArkadasSil"}, {"ProfileButton", "oyuncuProfilGoruntule"}};
    // The wait before each tap lets the closing animation run out. The row has to be tapped again
    // for each button, because every action closes the menu and forgets the friend, and a row
    // tapped while the menu is still open would only close it.
    for (const Case& c : cases) {
        settle(0.5);
        h->tap("**/playerFriendContainer/Player_12");
        settle(0.5);
        h->tap(std::string("**/miniDialog/") + c.button);
        EXPECT_EQ(lastData(c.event), (json{{"id", "12"}})) << c.button;
        EXPECT_FALSE(lists().miniDialogButtonDurum) << c.button;
        EXPECT_EQ(lists().clickedMiniDialogKisiID, "") << c.button;
    }
    // The tab buttons close the menu too.
    settle(0.5);
    h->tap("**/playerFriendContainer/Player_10");
    settle(0.5);
    h->tap("**/Tabs/AddFriends");
    EXPECT_FALSE(lists().miniDialogButtonDurum);
}

TEST_F(FriendsPage, TheTabsSwitchByTheButtonsNamesAndTheListTabAsksAgain) {
    openPage();
    Friends& tabs = *node("FriendsPage").getComponent<Friends>();
    h->tap("**/Tabs/AddFriends");
    EXPECT_TRUE(shown(&node("friendAddContent")));
    EXPECT_FALSE(shown(&node("friendsListContent")));
    EXPECT_TRUE(shown(at("AddFriends", "Particle")));
    // The Friends tab is addressed by its path under the page, since its plain name says little
    // about which node is meant.
    EXPECT_FALSE(shown(at("FriendsPage", "Tabs/Friends/Particle")));
    EXPECT_EQ(spriteAt(&node("AddFriends")), "Images/Friends/friendsTabBtnActive");
    EXPECT_EQ(at("AddFriends", "Text")->getComponent<Text>()->color(), (Color{1, 1, 1, 1}));
    // The inactive colour is given in bytes as 146, 0, 99 and divided by 255, which makes about
    // 0.573, 0 and 0.388.
    EXPECT_EQ(at("FriendsPage", "Tabs/Friends/Text")->getComponent<Text>()->color(),
              (Color{146.0f / 255.0f, 0.0f, 99.0f / 255.0f, 1.0f}));
    EXPECT_EQ(requests(), std::vector<std::string>{}) << "the search tab asks for nothing";

    // A bare node outside the scene is enough, because the switch decides by the node's name
    // alone.
    Node stranger("Legends");
    tabs.switchFriendsTab(stranger);
    EXPECT_TRUE(shown(&node("friendAddContent"))) << "an unknown name changes nothing";

    h->tap("**/FriendsPage/Tabs/Friends");
    EXPECT_TRUE(shown(&node("friendsListContent")));
    EXPECT_FALSE(shown(&node("friendAddContent")));
    // The same two requests, in the same order, as when the page itself is selected.
    EXPECT_EQ(requests(), (std::vector<std::string>{"arkadasListesiGetir",
                                                    "bekleyenArkadaslikIstekleriGetir"}));
}

}  // namespace
}  // namespace wordsky
