#pragma once

#include "engine/controller.h"

namespace wordsky {

/// Keeps its object across scene loads, from the moment the object starts.
class DontDestroy : public Component {
  public:
    std::string typeName() const override { return "DontDestroy"; }
    void start() override;
};

/// The start-up scene's controller: at the first frame it loads "Splash" directly (no
/// handler reset and no tracking event; the services are only just starting).
class LoadAwake : public Controller {
  public:
    std::string typeName() const override { return "LoadAwake"; }
    void update() override;

  private:
    bool loaded_ = false;
};

/// Mutes an audio player when the animator beside it finishes its state, so that a
/// screen can wait for "the animation ended" by watching the player.
class MuteWhenAnimationEnds : public Component {
  public:
    std::string typeName() const override { return "MuteWhenAnimationEnds"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void lateUpdate() override;

    /// Object name of the player to mute.
    std::string player;

  private:
    bool done_ = false;
};

}  // namespace wordsky
