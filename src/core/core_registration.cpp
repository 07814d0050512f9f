/*
 * Fills a world's component registry with pairs of text name and C++ type, then adds two scenes,
 * each with a template path and a factory for its script object. It has to run before a template
 * that uses one of these names is loaded, because the name is the only link from template to type.
 */
#include "core/core_registration.h"

#include "core/connection_check.h"
#include "core/get_language_text.h"
#include "core/languages.h"
#include "core/localization_manager.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "core/splash.h"
#include "core/startup.h"
#include "core/widgets/button_scale_and_sound.h"
#include "core/widgets/live_value_widgets.h"
#include "core/widgets/multiple_scroll_view.h"
#include "core/widgets/page_switch_widgets.h"
#include "core/widgets/popup_close_button.h"
#include "core/words_system.h"
#include "engine/world.h"

namespace wordsky {

void registerCore(World& world) {
    ComponentRegistry& r = world.components();
    // The text is the lookup key, so renaming a class is harmless to templates as long as this
    // string stays the same.
    r.add<core::SocketIOComponent>("SocketIOComponent");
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
    r.add<PopupCloseButton>("PopupCloseButton");

    // The factory makes a new object on each call, so no member state carries over from one visit
    // of the scene to the next.
    world.scenes().add(scene::Startup, "Scenes/Startup",
                       [] { return std::make_unique<LoadAwake>(); });
    world.scenes().add(scene::Splash, "Scenes/Splash", [] { return std::make_unique<Splash>(); });
}

}  // namespace wordsky
