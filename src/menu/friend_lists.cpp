/*
 * Draws player search results, friends and waiting requests as rows, and turns taps on them into
 * socket messages. A tap emits an event, the server's answer reaches one of the handlers, and that
 * handler redraws a list, shows a message or asks for lists again; friend and request rows
 * therefore change only when a list answer arrives. bindNodes must run before the list and menu
 * methods, which use the bound nodes unchecked. The action menu shares two values between taps:
 * whether it is open, and the id of the friend it was opened for.
 */
#include "menu/friend_lists.h"

#include <algorithm>

#include "content/utf8.h"
#include "core/get_language_text.h"
#include "core/languages.h"
#include "core/socket_io_component.h"
#include "engine/animator.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/node_binder.h"
#include "engine/operations.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "menu/list_layout.h"
#include "menu/tile_grid.h"

namespace wordsky {
namespace {

// Goes to both the clearing and the stacking of the request list, so the heading outlives a
// redraw; it must match the child's name in the template.
constexpr const char* kRequestTitle = "Title";
constexpr float kRowGap = 16.0f;
constexpr float kSectionGap = 24.0f;

// A missing path or an element without a Text is passed over silently, so a row prefab may leave
// parts out.
void setText(Node& root, const char* path, const std::string& text) {
    Node* n = root.find(path);
    if (auto* label = n ? n->getComponent<Text>() : nullptr) label->setText(text);
}

void setPicture(Node& root, const char* path, const std::string& sprite) {
    Node* n = root.find(path);
    if (auto* image = n ? n->getComponent<Image>() : nullptr) image->setSprite(sprite);
}

// A null element is ignored, while one without a button is reported under its own name: all
// "InviteButton" elements share one warning key, but friend rows, named after their player, have
// one each.
void onTap(Node* element, std::function<void()> fn) {
    auto* button = element ? element->getComponent<Button>() : nullptr;
    if (button) {
        button->onClick().addListener(std::move(fn));
    } else if (element) {
        warnOnce("friends:" + element->name(),
                 "FriendLists: " + element->name() + " has no button");
    }
}

/// The search as the player typed it, without white space at either end and without double
/// quotes (which the server's value reading would drop).
std::string cleanedSearch(std::string text) {
    // Quotes go before the trimming, because removing them can expose blanks: `" abc "` first
    // becomes ` abc ` and only then `abc`.
    std::erase(text, '"');
    // The range from tab to carriage return covers the ASCII line and tab controls. Taking the
    // byte as unsigned keeps the bytes of multi-byte UTF-8 characters above it, so they are never
    // trimmed.
    const auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
    // Text of blanks alone is already empty here, so start stays 0 and the result is an empty
    // string.
    std::size_t start = 0;
    while (start < text.size() && blank(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// Counts decoded characters, so that "şu", three bytes long, counts as 2 and stays below the
// search minimum of 3. Text that is not valid UTF-8 falls back to its byte count.
std::size_t characterCount(const std::string& text) {
    auto decoded = decodeUtf8(text);
    return decoded ? decoded->size() : text.size();
}

}  // namespace

// Each attribute's present value serves as its default, so a template without it keeps the path
// set in the class.
void FriendLists::configure(Properties& p, const std::vector<TemplateElement>&) {
    searchRow_ = p.string("searchRow", searchRow_);
    friendRow_ = p.string("friendRow", friendRow_);
    requestRow_ = p.string("requestRow", requestRow_);
    friendOnlineSprite_ = p.string("friendOnlineSprite", friendOnlineSprite_);
    friendOfflineSprite_ = p.string("friendOfflineSprite", friendOfflineSprite_);
}

void FriendLists::bindNodes(const NodeBinder& nodes) {
    searchFriendInputField_ = &nodes.require<InputField>("searchFriendInputField");
    playerFriendAddContainer_ = &nodes.require("playerFriendAddContainer");
    playerFriendContainer_ = &nodes.require("playerFriendContainer");
    playerFriendRequestContainer_ = &nodes.require("playerFriendRequestContainer");
    playerFriendRequestLine_ = &nodes.require("playerFriendRequestLine");
    friendRequestHaveNotifi_ = &nodes.require("friendRequestHaveNotifi");
    friendsBottomHaveNotifi_ = &nodes.require("friendsBottomHaveNotifi");
    miniDialog_ = &nodes.require("miniDialog");
    friendsEmptyHint_ = nodes.optional("FriendsEmptyHint");
}

// The lambdas hold a reference to the caller's pointer and read it when an operation runs. The
// table can thus be filled before the lists exist, but the pointer variable must outlive the table
// and be set before the first operation.
void FriendLists::addOperations(OperationTable& t, FriendLists*& lists) {
    t.add("searchFriendButton", [&lists] { lists->searchFriendButton(); });
    t.add("ArkadasListesindenCikar", [&lists] { lists->ArkadasListesindenCikar(); });
    t.add("ProfilGoruntule", [&lists] { lists->ProfilGoruntule(); });
    t.add("ekleBtn", [&lists] { lists->miniDialogClose(); });
    t.add("listeBtn", [&lists] { lists->miniDialogClose(); });
}

std::string FriendLists::numberedName(std::size_t position, const std::string& nickname) {
    return std::to_string(position) + ". " + nickname;
}

void FriendLists::ask(const char* event) {
    service<core::SocketIOComponent>().Emit(event);
}

void FriendLists::act(const char* event, const std::string& id) {
    service<core::SocketIOComponent>().Emit(event, nlohmann::json{{"id", id}});
}

// ---- Requests ----

void FriendLists::searchFriendButton() {
    // Clearing comes before the length check, so a search that is too short also empties the old
    // results. playerFriendAddList relies on this, as it only appends.
    TileGrid::clear(*playerFriendAddContainer_, "");
    const std::string text = cleanedSearch(searchFriendInputField_->text());
    if (characterCount(text) < kMinSearchLength) return;
    service<core::SocketIOComponent>().Emit("oyuncuAra", nlohmann::json{{"oyuncuAdi", text}});
}

void FriendLists::sendFriendRequest(const std::string& id) {
    act("oyuncuArkadasIstegiGonder", id);
}

void FriendLists::oyuncuArkadasIstegiKabulEt(const std::string& id) {
    act("oyuncuArkadasIstegiKabulEt", id);
}

void FriendLists::oyuncuArkadasIstegiReddet(const std::string& id) {
    act("oyuncuArkadasIstegiReddet", id);
}

void FriendLists::ArkadasListesindenCikar() {
    // The id must be sent before the menu closes, since miniDialogClose empties it; the other way
    // round the event would carry "".
    act("oyuncuArkadasSil", clickedMiniDialogKisiID);
    miniDialogClose();
}

void FriendLists::ProfilGoruntule() {
    act("oyuncuProfilGoruntule", clickedMiniDialogKisiID);
    miniDialogClose();
}

// ---- The lists ----

bool FriendLists::readList(const net::SocketIOEvent& e, std::vector<ArkadasListesi>& out) {
    // An absent payload, one that is not an object and one without the key all end here before
    // `out` is touched, and the callers then keep their rows.
    if (!e.data || !e.data->is_object() || !e.data->contains("oyuncuListesi")) {
        log().warn("FriendLists: \"{}\" without \"oyuncuListesi\"; the list stays", e.name);
        return false;
    }
    // One unreadable record gives up the whole list: the assignment happens only once the mapping
    // has returned, so a throw leaves `out` as it was.
    try {
        out = net::JsonHelper::mapJsonArray<ArkadasListesi>((*e.data)["oyuncuListesi"]);
        return true;
    } catch (const net::JsonMappingError& error) {
        log().warn("FriendLists: \"{}\" is unreadable, the list stays: {}", e.name, error.what());
        return false;
    }
}

// Returns null when the prefab yields no row. The callers then stop their loop, as the remaining
// records would use the same prefab.
Node* FriendLists::addRow(const std::string& prefab, Node& container, std::size_t position,
                          const ArkadasListesi& record) {
    Node* row = world().instantiate(prefab, container);
    if (!row) return nullptr;
    row->setName("Player_" + record.id);
    setText(*row, "Name/Text", numberedName(position, record.kullaniciAdi));
    setPicture(*row, "Character/Container/Mask/Image", "Images/Karakterler/" + record.character);
    row->scale = {1.0f, 1.0f, 1.0f};
    return row;
}

void FriendLists::playerFriendAddList(const net::SocketIOEvent& e) {
    std::vector<ArkadasListesi> list;
    if (!readList(e, list)) return;
    // Not cleared here: the search cleared the results before it asked.
    std::size_t position = 0;
    // Numbering continues after the rows already there: with three live rows the next one is "4.".
    // Children marked destroyed may still be listed, so they are not counted.
    for (const auto& child : playerFriendAddContainer_->children())
        position += child->isDestroyed() ? 0 : 1;
    for (const ArkadasListesi& record : list) {
        Node* row = addRow(searchRow_, *playerFriendAddContainer_, ++position, record);
        if (!row) break;
        // The id is copied into the listener because `record` belongs to a local list that is gone
        // when the button is tapped.
        onTap(row->find("FriendAddButton"),
              guarded([this, id = record.id] { sendFriendRequest(id); }));
    }
    stackDown(*playerFriendAddContainer_, kRowGap);
}

void FriendLists::playerFriendList(const net::SocketIOEvent& e) {
    std::vector<ArkadasListesi> list;
    // Reading comes before clearing, so an unreadable answer leaves the old rows standing.
    if (!readList(e, list)) return;
    TileGrid::clear(*playerFriendContainer_, "");
    std::size_t position = 0;
    for (const ArkadasListesi& record : list) {
        Node* row = addRow(friendRow_, *playerFriendContainer_, ++position, record);
        if (!row) break;
        // Stores the id on the row itself, where miniDialogButton looks it up when the row is
        // tapped.
        row->addComponent<ArkadasListeKisiID>().id = record.id;
        onTap(row->find("InviteButton"), guarded([this, id = record.id] {
                  // Tested at the tap, not while drawing, so the callback may be set after the
                  // rows exist; until then the button does nothing.
                  if (inviteToDuel) inviteToDuel(id);
              }));
        onTap(row, guarded([this, row] { miniDialogButton(*row); }));
        setPicture(*row, "isOnline", record.isOnline ? friendOnlineSprite_ : friendOfflineSprite_);
    }
    if (friendsEmptyHint_) friendsEmptyHint_->setActive(list.empty());
    layOut();
}

void FriendLists::playerFriendRequestList(const net::SocketIOEvent& e) {
    std::vector<ArkadasListesi> list;
    if (!readList(e, list)) return;
    TileGrid::clear(*playerFriendRequestContainer_, kRequestTitle);
    std::size_t position = 0;
    for (const ArkadasListesi& record : list) {
        Node* row = addRow(requestRow_, *playerFriendRequestContainer_, ++position, record);
        if (!row) break;
        onTap(row->find("ActionButtons/Accept"),
              guarded([this, id = record.id] { oyuncuArkadasIstegiKabulEt(id); }));
        onTap(row->find("ActionButtons/Reject"),
              guarded([this, id = record.id] { oyuncuArkadasIstegiReddet(id); }));
    }
    // An empty answer hides the whole request section, heading and line included, along with both
    // badges; one request is enough to bring all four back.
    const bool waiting = !list.empty();
    for (Node* n : {friendRequestHaveNotifi_, friendsBottomHaveNotifi_,
                    playerFriendRequestContainer_, playerFriendRequestLine_}) {
        n->setActive(waiting);
    }
    layOut();
}

void FriendLists::layOut() {
    // The two lists are stacked before the column that holds them, so the column is arranged
    // around sections already laid out.
    stackDown(*playerFriendRequestContainer_, kRowGap, kRequestTitle);
    stackDown(*playerFriendContainer_, kRowGap);
    if (Node* column = playerFriendContainer_->parent()) {
        // The column is stacked only if both lists are its direct children; in a template that
        // places them apart, its layout is left alone.
        if (column == playerFriendRequestContainer_->parent()) stackDown(*column, kSectionGap);
    }
}

// ---- The answers ----

void FriendLists::successRequestSend(const net::SocketIOEvent&) {
    service<Languages>().notificationPopup("success", "sendedFriendRequest", "okay");
}

void FriendLists::alreadyRequestSend(const net::SocketIOEvent&) {
    service<Languages>().notificationPopup("error", "alreadyFriendRequest", "okay");
}

// Accepting moves a player from the requests to the friends, so both lists are fetched again; a
// declined request changes only the requests.
void FriendLists::successFriendsYesSend(const net::SocketIOEvent&) {
    ask("arkadasListesiGetir");
    ask("bekleyenArkadaslikIstekleriGetir");
}

void FriendLists::alreadyFriendsYesSend(const net::SocketIOEvent&) {
    ask("arkadasListesiGetir");
    ask("bekleyenArkadaslikIstekleriGetir");
}

void FriendLists::successFriendsDec(const net::SocketIOEvent&) {
    ask("bekleyenArkadaslikIstekleriGetir");
}

void FriendLists::successFriendDeleted(const net::SocketIOEvent&) {
    service<Languages>().notificationPopup("success", "successFriendDeleted", "okay");
    ask("arkadasListesiGetir");
}

void FriendLists::alreadyNotYourFriend(const net::SocketIOEvent&) {
    ask("arkadasListesiGetir");
}

void FriendLists::playerOfflineSendedNotification(const net::SocketIOEvent&) {
    service<Languages>().notificationPopup("success", "sendedOfflineNotification", "okay");
}

// ---- The action menu ----

void FriendLists::miniDialogButton(Node& row) {
    // With the menu open, a tap on any friend row only closes it, even if the row is another
    // friend's; a second tap opens it there.
    if (miniDialogButtonDurum) {
        miniDialogClose();
        return;
    }
    // The menu keeps its own x; its pivot (the top of the template's menu) comes to rest
    // kMenuBelowRow under the row's middle, so that it opens below the row.
    const float rowY = ui::screenRect(row).center().y;
    const Rect menu = ui::screenRect(*miniDialog_);
    // The pivot's height on screen, from the rectangle's y and a share of its height: y 100,
    // height 200 and pivot 1 give 300. For a row centred at 500 the target is 500 - 75 = 425, so
    // the menu moves by +125.
    const float menuY = menu.y + miniDialog_->rect.pivot.y * menu.height;
    // Adding the difference, not setting a position, makes this work from wherever the last
    // opening left the menu.
    miniDialog_->rect.anchoredPosition.y += (rowY - kMenuBelowRow) - menuY;
    auto* who = row.getComponent<ArkadasListeKisiID>();
    clickedMiniDialogKisiID = who ? who->id : "";
    miniDialogOpen();
}

void FriendLists::miniDialogOpen() {
    if (miniDialogButtonDurum) return;
    // The node is made active before its animator is told to play. Closing plays an animation and
    // does not deactivate the node here.
    miniDialog_->setActive(true);
    if (auto* animator = miniDialog_->getComponent<Animator>()) {
        animator->play("OpenPopup");
        animator->setBool("durum", true);
    }
    // Set even when there is no animator, so that opening and closing still alternate.
    miniDialogButtonDurum = true;
}

void FriendLists::miniDialogClose() {
    // The tab operations call this whether or not the menu is open; the guard keeps "ClosePopup"
    // from playing on a closed one.
    if (!miniDialogButtonDurum) return;
    if (auto* animator = miniDialog_->getComponent<Animator>()) {
        animator->play("ClosePopup");
        animator->setBool("durum", false);
    }
    miniDialogButtonDurum = false;
    clickedMiniDialogKisiID.clear();
}

}  // namespace wordsky
