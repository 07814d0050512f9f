/*
 * Switches between the friend list tab and the add-friends tab by setting both to idle and then
 * lighting one up. start turns the configured paths into nodes and connects the buttons, whose
 * taps pass through switchFriendsTab to one of the two open methods. Opening the friend list also
 * requests the friends and the pending requests from the server, while the other tab sends
 * nothing.
 */
#include "menu/friends_tabs.h"

#include "core/socket_io_component.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky {
namespace {

constexpr Color kIdleCaption{146.0f / 255.0f, 0.0f, 99.0f / 255.0f, 1.0f};
constexpr Color kActiveCaption{1.0f, 1.0f, 1.0f, 1.0f};
constexpr const char* kIdleButton = "Images/Friends/friendsTabBtn";
constexpr const char* kActiveButton = "Images/Friends/friendsTabBtnActive";
// The order is fixed: paths_ and the nodes found in start use the same indexes, so a key moved
// here must move there too.
constexpr const char* kKeys[6] = {"friendsListBtn",   "friendAddBtn", "friendsListContent",
                                  "friendAddContent", "friendsText",  "friendAddText"};

void setButtonLook(Node* button, const char* sprite, bool glowing) {
    if (!button) return;
    if (auto* image = button->getComponent<Image>()) image->setSprite(sprite);
    if (Node* particle = button->child("Particle")) particle->setActive(glowing);
}

}  // namespace

void Friends::configure(Properties& p, const std::vector<TemplateElement>&) {
    firstOpening = p.integer("firstOpening", firstOpening);
    for (int i = 0; i < 6; ++i) paths_[i] = p.string(kKeys[i]);
}

void Friends::start() {
    Node* found[6] = {};
    for (int i = 0; i < 6; ++i) {
        found[i] = node().find(paths_[i]);
        // A missing element is only logged; its pointer stays null and later steps skip it.
        if (!found[i]) log().warn("Friends: no element \"{}\" for {}", paths_[i], kKeys[i]);
    }
    friendsListBtn_ = found[0];
    friendAddBtn_ = found[1];
    friendsListContent_ = found[2];
    friendAddContent_ = found[3];
    friendsText_ = found[4] ? found[4]->getComponent<Text>() : nullptr;
    friendAddText_ = found[5] ? found[5]->getComponent<Text>() : nullptr;
    for (Node* button : {friendsListBtn_, friendAddBtn_}) {
        if (auto* b = button ? button->getComponent<Button>() : nullptr)
            b->onClick().addListener([this, button] { switchFriendsTab(*button); });
    }
    // Any value other than 1 or 2 opens neither tab and leaves the template's own look.
    if (firstOpening == 2) {
        openFriendAdd();
    } else if (firstOpening == 1) {
        openFriendsList();
    }
}

void Friends::clearALL() {
    for (Node* content : {friendsListContent_, friendAddContent_}) {
        if (content) content->setActive(false);
    }
    for (Text* caption : {friendsText_, friendAddText_}) {
        if (caption) caption->setColor(kIdleCaption);
    }
    setButtonLook(friendsListBtn_, kIdleButton, false);
    setButtonLook(friendAddBtn_, kIdleButton, false);
}

void Friends::highlight(Node* button, Text* caption) {
    setButtonLook(button, kActiveButton, true);
    if (caption) caption->setColor(kActiveCaption);
}

void Friends::openFriendsList() {
    // Everything is reset first because highlight only switches things on; without it the other
    // tab would stay lit with its content showing.
    clearALL();
    highlight(friendsListBtn_, friendsText_);
    if (friendsListContent_) friendsListContent_->setActive(true);
    auto& socket = service<core::SocketIOComponent>();
    socket.Emit("arkadasListesiGetir");
    socket.Emit("bekleyenArkadaslikIstekleriGetir");
}

void Friends::openFriendAdd() {
    clearALL();
    highlight(friendAddBtn_, friendAddText_);
    if (friendAddContent_) friendAddContent_->setActive(true);
}

void Friends::switchFriendsTab(const Node& clicked) {
    // The tab is chosen by the button node's name, not its pointer, so these names must match the
    // template; any other name does nothing.
    if (clicked.name() == "Friends") {
        openFriendsList();
    } else if (clicked.name() == "AddFriends") {
        openFriendAdd();
    }
}

}  // namespace wordsky
