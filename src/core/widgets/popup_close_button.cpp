/*
 * Makes a button close the popup around it; the popup is looked up at each click by walking up the
 * node tree.
 */
#include "core/widgets/popup_close_button.h"

#include "core/popup.h"
#include "engine/animator.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/controls.h"

namespace wordsky {

void PopupCloseButton::start() {
    auto* button = node().getComponent<Button>();
    if (!button) {
        log().warn("PopupCloseButton on {} has no Button", node().path());
        return;
    }
    button->onClick().addListener(guarded([this] {
        if (Node* root = popupRoot()) closePopup(*root);
    }));
}

Node* PopupCloseButton::popupRoot() const {
    // The walk begins at the button's own node, and the nearest match wins when popups are nested.
    for (Node* n = &node(); n; n = n->parent()) {
        auto* animator = n->getComponent<Animator>();
        if (animator && animator->hasState("ClosePopup")) return n;
    }
    return nullptr;
}

}  // namespace wordsky
