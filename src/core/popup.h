#pragma once

#include <memory>
#include <string>

namespace wordsky {

class Node;
class World;

/// What a small popup says and which of its buttons show. Texts are UI text keys; an
/// unused second label gets the empty key.
struct PopupContent {
    std::string title;
    std::string text;
    std::string button1;
    std::string button2;
    bool showButton1 = true;
    bool showButton2 = false;
    bool showClose = false;
};

/// The seven elements of a small popup instance (null when the template lacks one).
struct SmallPopup {
    Node* root = nullptr;
    Node* title = nullptr;        ///< "Popup/Header/Title"
    Node* closeButton = nullptr;  ///< "Popup/Header/CloseButton"
    Node* text = nullptr;         ///< "Popup/Content/Text"
    Node* button1 = nullptr;      ///< "Popup/Buttons/Button1"
    Node* button1Text = nullptr;  ///< "Popup/Buttons/Button1/Text"
    Node* button2 = nullptr;      ///< "Popup/Buttons/Button2"
    Node* button2Text = nullptr;  ///< "Popup/Buttons/Button2/Text"
};

/// Opens the hub's small popup template with `content`: sets the text keys before the text
/// widgets start, shows and hides the buttons, parents it under "FrontCanvas" (else
/// "Canvas") covering its parent, and plays "OpenPopup". The caller attaches the buttons'
/// handlers. `root` is null (and a line logged) when there is nowhere to put it.
SmallPopup openSmallPopup(World& world, const PopupContent& content);
/// The not-connected message ("error", "notConnected", one "tryAgain" button) that the
/// splash screen and the watchdog show; the caller attaches the button's handler.
SmallPopup openNotConnectedPopup(World& world);
/// Finds the seven elements of a popup instance.
SmallPopup popupElements(Node& root);
/// Plays "ClosePopup" on a popup root; the template's animation takes it off the screen.
void closePopup(Node& root);
/// The popup root of a button inside a popup: its third ancestor.
Node* popupRootOfButton(Node& button);
/// Shows `text` as it stands on a popup element: its automatic localization is switched off so
/// that the key it was built with does not replace the text when it starts.
void setLiteralText(Node* element, const std::string& text);

/// A popup that may go away behind its holder's back (its closing animation destroys it, and so
/// does the end of its scene): get() is its root while it exists, null afterwards.
class PopupRef {
  public:
    PopupRef() = default;
    explicit PopupRef(Node* root);
    Node* get() const;
    void reset() { *this = PopupRef(); }

  private:
    Node* root_ = nullptr;
    std::weak_ptr<const void> alive_;
};

/// Where popups of the current scene go: "FrontCanvas" when there is one, else "Canvas".
Node* popupParent(World& world);

}  // namespace wordsky
