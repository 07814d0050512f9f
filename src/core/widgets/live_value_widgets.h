#pragma once

#include "engine/component.h"

namespace wordsky {

/// Shows the points balance ("currentTeviPuan"), refreshed every fixed step.
class GetTeviPuan : public Component {
  public:
    std::string typeName() const override { return "GetTeviPuan"; }
    void fixedUpdate() override;
};

/// Shows the ruby balance ("currentRuby"), refreshed every fixed step.
class GetRuby : public Component {
  public:
    std::string typeName() const override { return "GetRuby"; }
    void fixedUpdate() override;
};

/// Shows the player's nickname ("userName"), refreshed every fixed step.
class writeUsernameText : public Component {
  public:
    std::string typeName() const override { return "writeUsernameText"; }
    void fixedUpdate() override;
};

/// Shows the picture of the player's character ("Images/Karakterler/" + "characterName"),
/// when it starts, whenever "reloadCharacterImage" asks for it and whenever the stored
/// character is no longer the one it shows (another portrait may have taken the request).
class GetCharacterImage : public Component {
  public:
    std::string typeName() const override { return "GetCharacterImage"; }
    void start() override;
    void fixedUpdate() override;

  private:
    void reload();
    std::string shown_;
};

/// Spins its element about the screen normal at `speed` degrees per second.
class InfinityRotateZ : public Component {
  public:
    std::string typeName() const override { return "InfinityRotateZ"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void update() override;

    float speed = 1.0f;
};

}  // namespace wordsky
