#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "net/json_helper.h"
#include "net/socket_io_event.h"

namespace wordsky {

class InputField;
class Node;
class NodeBinder;
class OperationTable;

/// The id of the friend a friend row shows; the action menu reads it.
class ArkadasListeKisiID : public Component {
  public:
    std::string typeName() const override { return "ArkadasListeKisiID"; }
    std::string id;
};

/// The friends page of the main menu: the search for players by name, the friend list with
/// each friend's online state and invite button, the requests waiting for the player with
/// their badges, and the action menu of a friend (remove, view profile). Every list is drawn
/// afresh from the server's answer; an answer that changes friendships asks for the lists it
/// touched again, and the answers the player must know of show a message.
///
/// It sits on the page's element and finds, by name: `searchFriendInputField`, the lists
/// `playerFriendAddContainer`, `playerFriendContainer` and `playerFriendRequestContainer`
/// (whose child "Title" stays), `playerFriendRequestLine`, the badges
/// `friendRequestHaveNotifi` and `friendsBottomHaveNotifi`, and the action menu `miniDialog`
/// (its animator plays "OpenPopup" and "ClosePopup" and holds the flag "durum"), and may name
/// `FriendsEmptyHint`, shown while the friend list is empty. Template
/// attributes: the prefabs "searchRow", "friendRow", "requestRow" and the pictures
/// "friendOnlineSprite", "friendOfflineSprite". The main menu routes the answers to it and
/// hosts its operations.
class FriendLists : public Component {
  public:
    struct ArkadasListesi {
        std::string id;
        std::string kullaniciAdi;
        std::string character;
        bool isOnline = false;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(ArkadasListesi, id, kullaniciAdi, character,
                                                    isOnline)
    };

    /// A search needs this many characters.
    static constexpr std::size_t kMinSearchLength = 3;
    /// The action menu's pivot sits this far below the middle of its row, in canvas units.
    static constexpr float kMenuBelowRow = 75.0f;

    std::string typeName() const override { return "FriendLists"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void bindNodes(const NodeBinder& nodes);
    /// Adds "searchFriendButton", "ArkadasListesindenCikar", "ProfilGoruntule", "ekleBtn" and
    /// "listeBtn"; they reach the lists through `lists`, which the
    /// main menu sets when its template is built.
    static void addOperations(OperationTable& table, FriendLists*& lists);

    /// What the invite button of a friend does with the friend's id (the duel invitation).
    std::function<void(const std::string&)> inviteToDuel;

    // Requests.
    void searchFriendButton();
    void sendFriendRequest(const std::string& id);
    void oyuncuArkadasIstegiKabulEt(const std::string& id);
    void oyuncuArkadasIstegiReddet(const std::string& id);
    void ArkadasListesindenCikar();
    void ProfilGoruntule();

    // The lists.
    void playerFriendAddList(const net::SocketIOEvent& e);
    void playerFriendList(const net::SocketIOEvent& e);
    void playerFriendRequestList(const net::SocketIOEvent& e);

    // The answers.
    void successRequestSend(const net::SocketIOEvent& e);
    void alreadyRequestSend(const net::SocketIOEvent& e);
    void successFriendsYesSend(const net::SocketIOEvent& e);
    void alreadyFriendsYesSend(const net::SocketIOEvent& e);
    void successFriendsDec(const net::SocketIOEvent& e);
    void successFriendDeleted(const net::SocketIOEvent& e);
    void alreadyNotYourFriend(const net::SocketIOEvent& e);
    void playerOfflineSendedNotification(const net::SocketIOEvent& e);

    // The action menu of a friend row.
    void miniDialogButton(Node& row);
    void miniDialogOpen();
    void miniDialogClose();

    /// "1. Name": a row's position in its list from 1, then the nickname.
    static std::string numberedName(std::size_t position, const std::string& nickname);

    std::string clickedMiniDialogKisiID;
    bool miniDialogButtonDurum = false;

  private:
    /// Sends a request without data.
    void ask(const char* event);
    /// Sends an action about the player `id`.
    void act(const char* event, const std::string& id);
    /// The records of the answer; false (and a line) when they cannot be read.
    static bool readList(const net::SocketIOEvent& e, std::vector<ArkadasListesi>& out);
    /// A new row from `prefab` in `container` with its numbered name and character.
    Node* addRow(const std::string& prefab, Node& container, std::size_t position,
                 const ArkadasListesi& record);
    /// Lays the friend page's lists out again after a change of one.
    void layOut();

    std::string searchRow_ = "Friends/SearchRow";
    std::string friendRow_ = "Friends/FriendRow";
    std::string requestRow_ = "Friends/RequestRow";
    std::string friendOnlineSprite_ = "Images/Friends/online";
    std::string friendOfflineSprite_ = "Images/Friends/offline";

    InputField* searchFriendInputField_ = nullptr;
    Node* playerFriendAddContainer_ = nullptr;
    Node* playerFriendContainer_ = nullptr;
    Node* playerFriendRequestContainer_ = nullptr;
    Node* playerFriendRequestLine_ = nullptr;
    Node* friendRequestHaveNotifi_ = nullptr;
    Node* friendsBottomHaveNotifi_ = nullptr;
    Node* miniDialog_ = nullptr;
    Node* friendsEmptyHint_ = nullptr;  ///< optional: says how to find friends while none
};

}  // namespace wordsky
