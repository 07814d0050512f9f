#pragma once

#include "engine/component.h"

namespace wordsky {

class LoginAccounts;

/// The login template's wiring of its two new-player steps: when a nickname has gone to the
/// server it plays "ClosePopup" on step 1 and "OpenPopup" on step 2 (the server answers an
/// accepted nickname with nothing); when the server refuses the nickname it brings step 1
/// back, so that the player can edit it and send again.
class NewPlayerSteps : public Component {
  public:
    std::string typeName() const override { return "NewPlayerSteps"; }
    /// Attributes "step1" and "step2": object names of the two steps.
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;

    void showStep2();
    void showStep1Again();

  private:
    std::string step1_ = "FirstLoginStep1";
    std::string step2_ = "FirstLoginStep2";
    bool step2Shown_ = false;
};

}  // namespace wordsky
