/*
 * Fills a world's registries with the components and scenes of the application core. Components
 * are registered by type under a name, while scenes get a name, a resource path and a factory that
 * builds their controller. registerCore() is the entry point and runs the session's registration,
 * the shell's and the scenes' in turn.
 */
#include "core/shell.h"

#include "core/connection_check.h"
#include "core/core_components.h"
#include "core/get_language_text.h"
#include "core/languages.h"
#include "core/localization_manager.h"
#include "core/splash.h"
#include "core/startup.h"
#include "core/widgets/button_scale_and_sound.h"
#include "core/widgets/live_value_widgets.h"
#include "core/widgets/multiple_scroll_view.h"
#include "core/widgets/page_switch_widgets.h"
#include "core/words_system.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/scene_registry.h"
#include "engine/world.h"

namespace wordsky {
namespace {

/// Stands in for the login screen until it exists: it only reports the arrival.
class LoginArrival : public Controller {
  public:
    // Reports the name of the screen it stands in for, not its own class name, and so matches its
    // scene registration.
    std::string typeName() const override { return "LoginAccounts"; }
    void start() override { log().info("LoginAccounts: arrived"); }
};

}  // namespace

void registerShellComponents(ComponentRegistry& r) {
    // Each string repeats its class name exactly, including the spellings with underscores or a
    // small first letter, so renaming a class does not change its registered name.
    r.add<DontDestroy>("DontDestroy");
    r.add<LocalizationManager>("LocalizationManager");
    r.add<Languages>("Languages");
    r.add<WordsSystem>("WordsSystem");
    r.add<ConnectionCheck>("ConnectionCheck");
    r.add<GetLanguageText>("GetLanguageText");
    r.add<ButtonScaleAndSound>("ButtonScaleAndSound");
    r.add<GetTeviPuan>("GetTeviPuan");
    r.add<GetRuby>("GetRuby");
    r.add<writeUsernameText>("writeUsernameText");
    r.add<GetCharacterImage>("GetCharacterImage");
    r.add<InfinityRotateZ>("InfinityRotateZ");
    r.add<MultipleScrollView>("MultipleScrollView");
    r.add<Profile_Portfolio>("Profile_Portfolio");
    r.add<Task_Achievement>("Task_Achievement");
    r.add<MuteWhenAnimationEnds>("MuteWhenAnimationEnds");
}

void registerCoreScenes(SceneRegistry& r) {
    // The factory makes a new controller on each call, so no controller exists merely because its
    // scene is registered.
    r.add("Startup", "Scenes/Startup", [] { return std::make_unique<LoadAwake>(); });
    r.add("Splash", "Scenes/Splash", [] { return std::make_unique<Splash>(); });
    r.add("LoginAccounts", "Scenes/LoginAccounts", [] { return std::make_unique<LoginArrival>(); });
}

}  // namespace wordsky

namespace wordsky {

// These scenes can be loaded by name only after this has run on the world.
void registerCore(World& world) {
    core::registerCoreComponents(world.components());
    registerShellComponents(world.components());
    registerCoreScenes(world.scenes());
}

}  // namespace wordsky
