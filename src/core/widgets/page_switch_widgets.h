#pragma once

#include <string>

#include "engine/component.h"

namespace wordsky {

class Node;

/// The profile page's toggle between the profile and the word portfolio. The four fields
/// are paths from the widget's element, set in the template.
class Profile_Portfolio : public Component {
  public:
    std::string typeName() const override { return "Profile_Portfolio"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;
    /// On: the profile shows; off: the portfolio shows.
    void switchBtn(bool isOn);

    std::string toggleBtn, btnIMG, profileContainer, portfolioContainer;
};

/// The tasks page's toggle between quests and achievements; quests show first.
class Task_Achievement : public Component {
  public:
    std::string typeName() const override { return "Task_Achievement"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;
    /// On: quests show; off: achievements show.
    void switchBtn(bool isOn);

    std::string toggleBtn, topBtn, gorevlerContainer, basarimlarContainer;
};

}  // namespace wordsky
