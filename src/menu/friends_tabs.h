#pragma once

#include <string>

#include "engine/component.h"

namespace wordsky {

class Node;
class Text;

/// The two tabs of the friends page: the friend list with the requests ("Friends") and the
/// search ("AddFriends"). Opening the friend list asks the server for both lists again; the
/// search asks for nothing. The selected tab's button glows ("Particle"), takes the active
/// picture and a white caption.
///
/// Attributes: "firstOpening" (1 the friend list, 2 the search, anything else neither: the
/// template's own look stands) and the paths, from this element, of the tab buttons
/// "friendsListBtn" and "friendAddBtn" (the buttons' own names choose the tab), the contents
/// "friendsListContent" and "friendAddContent" and the captions "friendsText" and
/// "friendAddText". A tap on a tab button switches to its tab.
class Friends : public Component {
  public:
    std::string typeName() const override { return "Friends"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;

    void openFriendsList();
    void openFriendAdd();
    /// By the name of `clicked`: "Friends" opens the friend list, "AddFriends" the search,
    /// anything else nothing.
    void switchFriendsTab(const Node& clicked);
    void clearALL();

    int firstOpening = 1;

  private:
    void highlight(Node* button, Text* caption);

    std::string paths_[6];
    Node* friendsListBtn_ = nullptr;
    Node* friendAddBtn_ = nullptr;
    Node* friendsListContent_ = nullptr;
    Node* friendAddContent_ = nullptr;
    Text* friendsText_ = nullptr;
    Text* friendAddText_ = nullptr;
};

}  // namespace wordsky
