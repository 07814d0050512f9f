#pragma once

#include "engine/component.h"
#include "engine/ui/ui_events.h"

namespace wordsky {

class AudioSource;

/// A press effect for buttons: the element shrinks to 0.9 while held and clicks on the way
/// down and up, on the shared sound-effect player. The button's own action is untouched.
class ButtonScaleAndSound : public Component, public PointerHandler {
  public:
    static constexpr const char* kClickDownSound = "SoundEffects/ButtonClick/clickdownBtnSound";
    static constexpr const char* kClickUpSound = "SoundEffects/ButtonClick/clickupBtnSound";

    std::string typeName() const override { return "ButtonScaleAndSound"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;
    bool handlesPress() const override { return true; }
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;

    float volume = 0.7f;

  private:
    AudioSource* audioSource_ = nullptr;
};

}  // namespace wordsky
