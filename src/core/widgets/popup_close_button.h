#pragma once

#include "engine/component.h"

namespace wordsky {

/// Closes the popup its button sits in: a click plays "ClosePopup" on the nearest ancestor
/// (or the element itself) whose animator has that state, so that the popup's template says
/// how it leaves (hidden or destroyed). Needs a `Button` on the same element.
class PopupCloseButton : public Component {
  public:
    std::string typeName() const override { return "PopupCloseButton"; }
    void start() override;
    /// The element that closes, or null when no ancestor animates "ClosePopup".
    Node* popupRoot() const;
};

}  // namespace wordsky
