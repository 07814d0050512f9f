/*
 * Gives a button its press feedback: pointer down plays one click and shrinks the node to 0.9,
 * pointer up plays the other and restores scale 1.
 */
#include "core/widgets/button_scale_and_sound.h"

#include "engine/audio_source.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/world.h"

namespace wordsky {

void ButtonScaleAndSound::configure(Properties& p, const std::vector<TemplateElement>&) {
    volume = p.number("volume", volume);
}

void ButtonScaleAndSound::start() {
    // Without a "SoundEffect" node the pointer stays null, and presses still scale the button but
    // make no sound.
    if (Node* player = world().findByName("SoundEffect"))
        audioSource_ = player->getComponent<AudioSource>();
    // Loaded now so that the first press does not wait for the disk.
    world().resources().sound(kClickDownSound);
    world().resources().sound(kClickUpSound);
}

void ButtonScaleAndSound::onPointerDown(const PointerEvent&) {
    if (audioSource_) audioSource_->playOneShot(kClickDownSound, volume);
    node().scale = {0.9f, 0.9f, 1.0f};
}

void ButtonScaleAndSound::onPointerUp(const PointerEvent&) {
    if (audioSource_) audioSource_->playOneShot(kClickUpSound, volume);
    node().scale = {1.0f, 1.0f, 1.0f};
}

}  // namespace wordsky
