/*
 * Three small steps around scene loading: one keeps its node across loads, one opens the splash
 * scene on its first frame, and one mutes a named audio source once the animator beside it has
 * stopped.
 */
#include "core/startup.h"

#include "core/scene_names.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/world.h"

namespace wordsky {

void DontDestroy::start() {
    world().markPersistent(node());
}

void LoadAwake::update() {
    if (loaded_) return;
    loaded_ = true;
    world().loadScene(scene::Splash);
}

void MuteWhenAnimationEnds::configure(Properties& p, const std::vector<TemplateElement>&) {
    player = p.string("player", player);
}

void MuteWhenAnimationEnds::lateUpdate() {
    if (done_) return;
    auto* animator = node().getComponent<Animator>();
    // A stopped animator without a current state has finished nothing yet, so the test repeats
    // next frame.
    if (!animator || animator->isPlaying() || animator->currentState().empty()) return;
    done_ = true;
    Node* target = world().findByName(player);
    if (auto* source = target ? target->getComponent<AudioSource>() : nullptr)
        source->setMute(true);
}

}  // namespace wordsky
