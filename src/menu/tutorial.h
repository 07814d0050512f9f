#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"

namespace wordsky {

class Node;
class NodeBinder;

/// A guided tour over a screen: an opening panel, then one step per pointed-at button, each
/// with its explanation box; the pointed-at button is drawn above the tour's dimmed cover (a
/// drawing layer of its own, sort order 5). The call after the last step ends the tour, tells
/// the server ("tutorialCompleted" with the tour's id) and hides the tour; later calls change
/// nothing but the count.
///
/// It sits on the tour's element. Attributes: "buttons" and "infoBoxes" (names of elements of
/// the screen, separated by "|", one box per button in step order), "startingPanel" (a name)
/// and "tutorialId" (1 by default). The screen's controller binds the names (`bindNodes`) and
/// hosts the operation "NextInfoBox" that the tour's controls call.
class Tutorial : public Component {
  public:
    /// The drawing order of a pointed-at button, above the tour's cover.
    static constexpr int kHighlightSortOrder = 5;

    std::string typeName() const override { return "Tutorial"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    /// Finds the named elements; a missing one, no button, or fewer boxes than buttons fails
    /// the screen's load.
    void bindNodes(const NodeBinder& nodes);

    /// Moves the tour one step on (see the class comment).
    void NextInfoBox();
    /// Whether `button` is drawn above the tour now.
    static bool highlighted(const Node& button);

    std::vector<Node*> button;
    std::vector<Node*> infoBox;
    Node* startingPanel = nullptr;
    bool finish = false;
    int i = 0;
    std::int32_t tutorial_id = 1;

  private:
    static void highlight(Node& target);
    static void unhighlight(Node& target);

    std::vector<std::string> buttonNames_;
    std::vector<std::string> infoBoxNames_;
    std::string startingPanelName_;
};

}  // namespace wordsky
