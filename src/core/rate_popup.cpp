/*
 * Wires the prompt's buttons on start and turns the first choice into a message to the server. The
 * three choice methods share the completed flag, testing and setting it before they send. Rate()
 * lights the stars and leaves the rest to a delayed rateCompleted(), while the other two go
 * straight to close().
 */
#include "core/rate_popup.h"

#include <algorithm>

#include "core/languages.h"
#include "core/popup.h"
#include "core/socket_io_component.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky {
namespace {

void onClick(Node& root, const std::string& path, std::function<void()> fn) {
    Node* n = root.find(path);
    auto* button = n ? n->getComponent<Button>() : nullptr;
    // A template without this button loses that one choice; the remaining buttons are still wired.
    if (!button) {
        log().warn("RatePopup: no button \"{}\"", path);
        return;
    }
    button->onClick().addListener(std::move(fn));
}

}  // namespace

void RatePopup::configure(Properties& p, const std::vector<TemplateElement>&) {
    starEmpty = p.string("starEmpty", starEmpty);
    starFill = p.string("starFill", starFill);
}

void RatePopup::start() {
    lang_ = &service<Languages>();
    socket_ = &service<core::SocketIOComponent>();
    for (int star = 1; star <= kStarCount; ++star) {
        const std::string path = "Popup/Stars/Star" + std::to_string(star);
        Node* n = node().find(path);
        // Slots count from zero, so Star1 lands in stars[0]. A missing picture leaves null there,
        // which Rate() skips.
        stars[star - 1] = n ? n->getComponent<Image>() : nullptr;
        onClick(node(), path, [this, star] { Rate(star); });
    }
    onClick(node(), "Popup/Buttons/Later", [this] { nextAgain(); });
    onClick(node(), "Popup/Buttons/Never", [this] { neverAgain(); });
}

void RatePopup::Rate(int star) {
    if (completed) return;
    completed = true;
    send(std::to_string(star));
    // Rate(3) fills slots 0 to 2; the cap keeps the index inside the array.
    for (int i = 0; i < std::min(star, kStarCount); ++i) {
        if (!stars[i]) continue;
        stars[i]->setSprite(starFill);
        stars[i]->setColor({1.0f, 1.0f, 1.0f, 1.0f});
    }
    // Unscaled: the prompt may open over a paused game.
    invokeUnscaled([this] { rateCompleted(); }, 1.0);
}

void RatePopup::rateCompleted() {
    // Does nothing when called before a choice was made.
    if (!completed) return;
    lang_->notificationPopup("success", "thanksForRate", "okay");
    close();
}

void RatePopup::nextAgain() {
    if (completed) return;
    completed = true;
    send("-1");
    close();
}

void RatePopup::neverAgain() {
    if (completed) return;
    completed = true;
    send("-2");
    close();
}

void RatePopup::send(const std::string& star) {
    // The choice travels as text, such as {"star":"4"}; the two refusals use the same field.
    socket_->Emit("rate_app", nlohmann::json{{"star", star}});
}

void RatePopup::close() {
    closePopup(node());
}

}  // namespace wordsky
