// Per-frame cost of the first two screens as the game runs them, on the real boot over the
// harness's fake server. The splash: its logo animation playing (started again whenever it
// ends) under the consent popup of a first start, which keeps the splash on screen. The
// login: the progress bar climbing and its percentage changing every frame (the bar starts
// again from empty each second, since the fake server leaves the login unanswered).
#include <memory>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "engine/animator.h"
#include "engine/node.h"
#include "engine/prefs.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "support/screen_frames.h"

namespace {

using namespace wordsky;

std::unique_ptr<harness::GameHarness> splashWithConsent() {
    auto h = bench::bootGame([](Prefs& p) { prefSet(p, pref::privacyPolicy, -1); });
    if (!h->runUntil([&] { return h->world().currentSceneName() == scene::Splash; }))
        return nullptr;
    h->advance(0.5);  // the consent popup is open
    return h;
}

void keepLogoMoving(harness::GameHarness& h, HeadlessRenderer&) {
    auto* logo = h.world().findByName("Logo")->getComponent<Animator>();
    if (!logo->isPlaying()) logo->play("SplashAnim");
}

std::unique_ptr<harness::GameHarness> login() {
    auto h = bench::bootGame();
    if (!h->runUntil([&] { return h->world().currentSceneName() == scene::LoginAccounts; }))
        return nullptr;
    return h;
}

void keepBarClimbing(harness::GameHarness& h, HeadlessRenderer&) {
    auto* fill = h.anyNode("progressBarFill")->getComponent<Image>();
    if (fill->fillAmount() >= 0.6f) fill->setFillAmount(0.0f);
}

}  // namespace

int main(int argc, char** argv) {
    bench::addScreen("splash", splashWithConsent, keepLogoMoving);
    bench::addScreen("login", login, keepBarClimbing);
    return bench::runScreenBenchmarks(
        argc, argv,
        {{"splash",
          "the logo turning and scaling under the consent popup goes through Pixman's general "
          "bilinear path, some 0.65 ms of the frame (measured by trying the nearest filter in "
          "its place); it would take compositing on the GPU, as the window's SDL renderer does, "
          "or the nearest filter while the logo moves"}});
}
