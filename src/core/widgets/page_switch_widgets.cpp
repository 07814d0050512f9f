/*
 * Switches a page between two containers when its toggle changes. Both widgets read element paths
 * in configure(), attach a listener in start(), and let switchBtn() set the button picture, show
 * one container and hide the other. Paths are resolved again at each switch, so no node pointers
 * are kept.
 */
#include "core/widgets/page_switch_widgets.h"

#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace wordsky {
namespace {

Node* resolve(Component& widget, const std::string& path) {
    // An empty path means the element is not configured and passes silently; a path that finds
    // nothing is logged.
    if (path.empty()) return nullptr;
    Node* n = widget.node().find(path);
    if (!n)
        log().warn("{}: no element \"{}\" under {}", widget.typeName(), path, widget.node().path());
    return n;
}

void showPair(Component& widget, const std::string& imagePath, const std::string& sprite,
              const std::string& shown, const std::string& hidden) {
    // The three steps are independent: a missing image does not keep the containers from
    // switching.
    if (Node* img = resolve(widget, imagePath)) {
        if (auto* image = img->getComponent<Image>()) image->setSprite(sprite);
    }
    if (Node* n = resolve(widget, shown)) n->setActive(true);
    if (Node* n = resolve(widget, hidden)) n->setActive(false);
}

void listen(Component& widget, const std::string& togglePath, std::function<void(bool)> fn) {
    Node* n = resolve(widget, togglePath);
    auto* toggle = n ? n->getComponent<Toggle>() : nullptr;
    // Without a Toggle no listener is attached, and the page stays as the template left it.
    if (toggle) toggle->onValueChanged().addListener(std::move(fn));
}

}  // namespace

void Profile_Portfolio::configure(Properties& p, const std::vector<TemplateElement>&) {
    toggleBtn = p.string("toggleBtn");
    btnIMG = p.string("btnIMG");
    profileContainer = p.string("profileContainer");
    portfolioContainer = p.string("portfolioContainer");
}

void Profile_Portfolio::start() {
    listen(*this, toggleBtn, [this](bool on) { switchBtn(on); });
}

void Profile_Portfolio::switchBtn(bool isOn) {
    if (isOn) {
        showPair(*this, btnIMG, "Images/Profile/profileBtnLeftActive", profileContainer,
                 portfolioContainer);
    } else {
        showPair(*this, btnIMG, "Images/Profile/profileBtnRightActive", portfolioContainer,
                 profileContainer);
    }
}

void Task_Achievement::configure(Properties& p, const std::vector<TemplateElement>&) {
    toggleBtn = p.string("toggleBtn");
    topBtn = p.string("topBtn");
    gorevlerContainer = p.string("gorevlerContainer");
    basarimlarContainer = p.string("basarimlarContainer");
}

void Task_Achievement::start() {
    // The quests are shown before any toggle event, because the listener below acts only on a
    // change.
    if (Node* n = resolve(*this, gorevlerContainer)) n->setActive(true);
    listen(*this, toggleBtn, [this](bool on) { switchBtn(on); });
}

void Task_Achievement::switchBtn(bool isOn) {
    if (isOn) {
        showPair(*this, topBtn, "Images/Tasks/tasksBtnLeftActive", gorevlerContainer,
                 basarimlarContainer);
    } else {
        showPair(*this, topBtn, "Images/Tasks/tasksBtnRightActive", basarimlarContainer,
                 gorevlerContainer);
    }
}

}  // namespace wordsky
