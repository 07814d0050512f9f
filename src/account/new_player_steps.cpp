/*
 * Moves the login screen between its two new-player steps: start() subscribes to the signals of
 * LoginAccounts for a sent and a refused nickname, and each one flips step2Shown_ and plays the
 * matching popup animations.
 */
#include "account/new_player_steps.h"

#include "account/login_accounts.h"
#include "engine/animator.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/world.h"

namespace wordsky {
namespace {

void play(World& world, const std::string& name, const char* state) {
    Node* node = world.findByName(name);
    auto* animator = node ? node->getComponent<Animator>() : nullptr;
    if (animator) animator->play(state);
}

}  // namespace

void NewPlayerSteps::configure(Properties& p, const std::vector<TemplateElement>&) {
    step1_ = p.string("step1", step1_);
    step2_ = p.string("step2", step2_);
}

void NewPlayerSteps::start() {
    // The cast also yields null when there is no controller, so both cases end in the same error.
    auto* login = dynamic_cast<LoginAccounts*>(world().sceneController());
    if (!login) {
        log().error("NewPlayerSteps: the scene's controller is not LoginAccounts");
        return;
    }
    // The controller and this widget live and die with the same scene.
    login->onNicknameSent().addListener([this] { showStep2(); });
    login->onNicknameRefused().addListener([this] { showStep1Again(); });
}

void NewPlayerSteps::showStep2() {
    // A repeated signal must not replay the animations while step 2 is open.
    if (step2Shown_) return;
    step2Shown_ = true;
    play(world(), step1_, "ClosePopup");
    play(world(), step2_, "OpenPopup");
}

void NewPlayerSteps::showStep1Again() {
    // Without step 2 on screen there is nothing to take back.
    if (!step2Shown_) return;
    step2Shown_ = false;
    play(world(), step2_, "ClosePopup");
    play(world(), step1_, "OpenPopup");
}

}  // namespace wordsky
