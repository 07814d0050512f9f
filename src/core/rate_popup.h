#pragma once

#include <array>
#include <string>

#include "engine/component.h"

namespace wordsky {

class Image;
class Languages;
class Node;
namespace core {
class SocketIOComponent;
}

/// The rating prompt the server asks for ("showRatePopup"), on the root of the hub's rating
/// popup template. Five star buttons rate with one to five stars, "later" asks again another
/// time and "never" never again; the choice goes to the server as "rate_app" once, every later
/// tap is ignored. A star rating fills the stars up to the chosen one and thanks the player a
/// second later; the two others close the popup at once.
///
/// The template holds the stars at "Popup/Stars/Star1" ... "Star5" and the two buttons at
/// "Popup/Buttons/Later" and "Popup/Buttons/Never"; the popup wires them itself, since it
/// opens on any screen. Attributes: "starEmpty" and "starFill", the pictures of a star.
class RatePopup : public Component {
  public:
    static constexpr int kStarCount = 5;

    std::string typeName() const override { return "RatePopup"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;

    /// Rates with `star` stars (1 to 5).
    void Rate(int star);
    /// Ask again later ("-1").
    void nextAgain();
    /// Never ask again ("-2").
    void neverAgain();
    /// The thanks after a star rating; the popup goes.
    void rateCompleted();

    bool completed = false;
    std::array<Image*, kStarCount> stars{};
    std::string starEmpty = "Images/Icons/star";
    std::string starFill = "Images/Icons/starGlowing";

  private:
    void send(const std::string& star);
    void close();

    Languages* lang_ = nullptr;
    core::SocketIOComponent* socket_ = nullptr;
};

}  // namespace wordsky
