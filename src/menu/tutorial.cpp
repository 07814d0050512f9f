/*
 * Steps a guided tour through parallel lists of buttons and boxes, with `i` as the index of the
 * next step. configure() only stores names, bindNodes() turns them into nodes, and NextInfoBox()
 * uses those nodes, so the three must run in that order. Each step undoes the highlight and box of
 * the one before it.
 */
#include "menu/tutorial.h"

#include "core/socket_io_component.h"
#include "engine/animator.h"
#include "engine/node.h"
#include "engine/node_binder.h"
#include "engine/properties.h"
#include "engine/ui/canvas.h"
#include "engine/world.h"

namespace wordsky {

void Tutorial::configure(Properties& p, const std::vector<TemplateElement>&) {
    buttonNames_ = p.list("buttons");
    infoBoxNames_ = p.list("infoBoxes");
    startingPanelName_ = p.string("startingPanel");
    tutorial_id = p.integer("tutorialId", tutorial_id);
}

void Tutorial::bindNodes(const NodeBinder& nodes) {
    // NextInfoBox() relies on this check: it indexes infoBox with the button's index, and with no
    // button it would read button[-1]. Extra boxes are accepted and stay unused.
    if (buttonNames_.empty() || infoBoxNames_.size() < buttonNames_.size()) {
        throw TemplateError("Tutorial on " + node().name() +
                            " needs a button for each step and a box for each button");
    }
    button.clear();
    infoBox.clear();
    for (const std::string& name : buttonNames_) button.push_back(&nodes.require(name));
    for (const std::string& name : infoBoxNames_) infoBox.push_back(&nodes.require(name));
    startingPanel = &nodes.require(startingPanelName_);
}

bool Tutorial::highlighted(const Node& target) {
    auto* layer = target.getComponent<Canvas>();
    return layer && layer->overrideSorting() && layer->sortOrder() == kHighlightSortOrder;
}

void Tutorial::highlight(Node& target) {
    // The layer is added once and reused, because unhighlight() only switches its override off and
    // leaves the component in place.
    auto* layer = target.getComponent<Canvas>();
    if (!layer) layer = &target.addComponent<Canvas>();
    layer->setSortOrder(kHighlightSortOrder);
    layer->setOverrideSorting(true);
}

void Tutorial::unhighlight(Node& target) {
    // A layer that no longer overrides is drawn with its parents again.
    if (auto* layer = target.getComponent<Canvas>()) layer->setOverrideSorting(false);
}

// With two buttons, the calls at i = 0 and 1 show the steps and the call at i = 2 ends the tour.
// From i = 3 on neither branch matches, so the completion is sent once.
void Tutorial::NextInfoBox() {
    const int n = static_cast<int>(button.size());
    if (i == n) {
        finish = true;
        unhighlight(*button[n - 1]);
        infoBox[n - 1]->setActive(false);
        service<core::SocketIOComponent>().Emit(
            "tutorialCompleted", nlohmann::json{{"id", std::to_string(tutorial_id)}});
        node().setActive(false);
    } else if (!finish && i < n) {
        startingPanel->setActive(false);
        // The first step has no earlier button or box to put back.
        if (i > 0) {
            unhighlight(*button[i - 1]);
            infoBox[i - 1]->setActive(false);
        }
        highlight(*button[i]);
        infoBox[i]->setActive(true);
        if (auto* animator = infoBox[i]->getComponent<Animator>()) animator->play("OpenPopup");
    }
    ++i;
}

}  // namespace wordsky
