/*
 * Builds small popups from the hub's template and provides helpers to close them, override their
 * text and keep hold of them. Opening finds a canvas in the scene, instantiates the template under
 * it and looks the elements up by path. Then it sets text keys, visibility and layout before the
 * opening animation plays. An element the template lacks stays null, and the helpers skip it.
 */
#include "core/popup.h"

#include "content/localization_key.h"
#include "core/get_language_text.h"
#include "core/languages.h"
#include "engine/animator.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky {
namespace {

void setKey(Node* element, const std::string& key) {
    if (!element) return;
    if (auto* label = element->getComponent<GetLanguageText>()) label->setTextName(key);
}

void show(Node* element, bool visible) {
    if (element) element->setActive(visible);
}

}  // namespace

Node* popupParent(World& world) {
    // Popups belong to the scene, never to the persistent services.
    auto findInScene = [&](const char* name) -> Node* {
        std::vector<Node*> stack{&world.sceneRoot()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (n != &world.sceneRoot() && n->name() == name && n->activeInHierarchy()) return n;
            // Children are pushed in reverse so that the first child is popped first; the first
            // match in hierarchy order wins.
            for (auto it = n->children().rbegin(); it != n->children().rend(); ++it)
                stack.push_back(it->get());
        }
        return nullptr;
    };
    if (Node* front = findInScene("FrontCanvas")) return front;
    return findInScene("Canvas");
}

SmallPopup popupElements(Node& root) {
    SmallPopup p;
    p.root = &root;
    p.title = root.find("Popup/Header/Title");
    p.closeButton = root.find("Popup/Header/CloseButton");
    p.text = root.find("Popup/Content/Text");
    p.button1 = root.find("Popup/Buttons/Button1");
    p.button1Text = root.find("Popup/Buttons/Button1/Text");
    p.button2 = root.find("Popup/Buttons/Button2");
    p.button2Text = root.find("Popup/Buttons/Button2/Text");
    return p;
}

SmallPopup openSmallPopup(World& world, const PopupContent& content) {
    Node* parent = popupParent(world);
    if (!parent) {
        log().error("popup \"{}\": the scene has no Canvas", content.title);
        return {};
    }
    Node* root = world.instantiate(world.services().get<Languages>().smallPopup(), *parent);
    if (!root) return {};
    SmallPopup p = popupElements(*root);
    setKey(p.title, content.title);
    setKey(p.text, content.text);
    setKey(p.button1Text, content.button1);
    setKey(p.button2Text, content.button2);
    show(p.button1, content.showButton1);
    show(p.button2, content.showButton2);
    show(p.closeButton, content.showClose);
    // A lone button sits in the middle of the row rather than in its half.
    if (content.showButton1 != content.showButton2) {
        Node* lone = content.showButton1 ? p.button1 : p.button2;
        if (lone) {
            // Anchors 0.2 and 0.8 with no size delta give the middle 60 % of the row, for example
            // 200 to 800 in a row 1000 wide.
            lone->rect.anchorMin = {0.2f, 0.0f};
            lone->rect.anchorMax = {0.8f, 1.0f};
            lone->rect.anchoredPosition = {0.0f, 0.0f};
            lone->rect.sizeDelta = {0.0f, 0.0f};
        }
    }
    root->scale = {1.0f, 1.0f, 1.0f};
    root->position = {0.0f, 0.0f, 0.0f};
    root->hasRect = true;
    root->rect.anchorMin = {0.0f, 0.0f};
    root->rect.anchorMax = {1.0f, 1.0f};
    root->rect.anchoredPosition = {0.0f, 0.0f};
    root->rect.sizeDelta = {0.0f, 0.0f};
    if (auto* anim = root->getComponent<Animator>()) anim->play("OpenPopup");
    return p;
}

SmallPopup openNotConnectedPopup(World& world) {
    // The defaults keep the second button and the close button hidden, so openSmallPopup() centres
    // the single one.
    PopupContent content;
    content.title = uiTextKey("error");
    content.text = uiTextKey("notConnected");
    content.button1 = uiTextKey("tryAgain");
    return openSmallPopup(world, content);
}

void closePopup(Node& root) {
    if (auto* anim = root.getComponent<Animator>()) {
        anim->play("ClosePopup");
        // The node must stay active here, or the closing animation could not play; only a popup
        // without an Animator is hidden at once.
        return;
    }
    root.setActive(false);
}

void setLiteralText(Node* element, const std::string& text) {
    if (!element) return;
    if (auto* label = element->getComponent<GetLanguageText>()) label->setEnabled(false);
    auto* shown = element->getComponent<Text>();
    if (!shown) return;
    shown->setText(text);
    // The label no longer starts, so it gives the text its font here.
    if (World* world = element->world()) useNativeLanguageFont(*shown, world->prefs());
}

PopupRef::PopupRef(Node* root) : root_(root) {
    // The node itself has no token; its components die with it.
    if (root && !root->components().empty()) alive_ = root->components().front()->lifetime();
}

Node* PopupRef::get() const {
    // The token is tested before the node is touched, because root_ may dangle once the popup has
    // been destroyed.
    if (!root_ || alive_.expired() || root_->isDestroyed()) return nullptr;
    return root_;
}

Node* popupRootOfButton(Node& button) {
    Node* n = &button;
    // From "Popup/Buttons/Button1" the steps lead to Buttons, Popup and then the root. The result
    // is null when there are fewer than three ancestors.
    for (int i = 0; i < 3 && n; ++i) n = n->parent();
    return n;
}

}  // namespace wordsky
