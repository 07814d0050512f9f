/*
 * Binds the template name of each engine component listed here to its C++ type, so that the
 * registry can construct it by name.
 */
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/body2d.h"
#include "engine/camera.h"
#include "engine/collider2d.h"
#include "engine/component_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"

namespace wordsky {

// Call this once per registry: a second call throws std::logic_error at the first name, because
// `add` refuses a name already taken. A type absent from the registry makes `create` return null.
void registerEngineComponents(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas");
    registry.add<Image>("Image");
    registry.add<Text>("Text");
    registry.add<RichText>("RichText");
    registry.add<Button>("Button");
    registry.add<Toggle>("Toggle");
    registry.add<Slider>("Slider");
    registry.add<Dropdown>("Dropdown");
    registry.add<InputField>("InputField");
    registry.add<ScrollView>("ScrollView");
    registry.add<Pager>("Pager");
    registry.add<Animator>("Animator");
    registry.add<AudioSource>("AudioSource");
    registry.add<Camera>("Camera");
    registry.add<SpriteRenderer>("SpriteRenderer");
    registry.add<Body2D>("Body2D");
    registry.add<Collider2D>("Collider2D");
}

}  // namespace wordsky
