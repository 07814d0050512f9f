#include "core/widgets/live_value_widgets.h"

#include "core/pref_keys.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky {
namespace {

void showText(Component& widget, const std::string& text) {
    if (auto* label = widget.node().getComponent<Text>()) label->setText(text);
}

}  // namespace

void GetTeviPuan::fixedUpdate() {
    showText(*this, std::to_string(prefGet(world().prefs(), pref::currentTeviPuan)));
}

void GetRuby::fixedUpdate() {
    showText(*this, std::to_string(prefGet(world().prefs(), pref::currentRuby)));
}

void writeUsernameText::fixedUpdate() {
    showText(*this, prefGet(world().prefs(), pref::userName));
}

void GetCharacterImage::start() {
    reload();
}

void GetCharacterImage::fixedUpdate() {
    // The first portrait to see the request clears it, so the others of the screen follow the
    // stored character itself.
    Prefs& prefs = world().prefs();
    if (prefGet(prefs, pref::reloadCharacterImage) == 1 ||
        prefGet(prefs, pref::characterName) != shown_) {
        reload();
    }
}

void GetCharacterImage::reload() {
    prefSet(world().prefs(), pref::reloadCharacterImage, 0);
    shown_ = prefGet(world().prefs(), pref::characterName);
    auto* image = node().getComponent<Image>();
    if (!image) return;
    const std::string path = "Images/Karakterler/" + shown_;
    // A character without a picture leaves the image empty rather than showing a stale one.
    image->setSprite(world().resources().sprite(path) ? path : "");
}

void InfinityRotateZ::configure(Properties& p, const std::vector<TemplateElement>&) {
    speed = p.number("speed", speed);
}

void InfinityRotateZ::update() {
    node().rotationZ += speed * static_cast<float>(world().clock().deltaTime());
}

}  // namespace wordsky
