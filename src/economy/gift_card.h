#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace wordsky {

class Image;
class Node;
class Text;

/// The gift-card popup: shows the gifts the server has granted one card at a time (a
/// picture, the gift's name and its amount or the content it unlocks) and destroys itself
/// after the player has tapped the last card away. Gifts of a kind it does not know get no
/// card. It only presents; nothing goes to the server.
///
/// The template provides "Card" (animation "OpenPopup" per card), "Card/Image",
/// "Card/Name_Count/Name" and "Card/Name_Count/Count", the button that advances (attribute
/// `nextButton`, a path from the popup's root) and the eleven card pictures in the order of
/// the gift kinds (`images`, separated by "|"), optionally with a tint per picture (`tints`;
/// a tint other than white recolours the picture, so one egg picture serves four eggs) and a
/// sound per card (`cardSound`). A template with another number of pictures fails to
/// load.
class GiftCard : public Component {
  public:
    /// One gift, as the server lists it: its kind and its amount, or for unlocked content the
    /// content's id + 1.
    struct Gift {
        std::string type;
        int value = 0;

        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Gift, type, value)
        friend bool operator==(const Gift&, const Gift&) = default;
    };

    /// The popup's prefab under "Prefabs/".
    static constexpr const char* kPrefab = "Popups/GiftCard";
    /// Number of gift kinds, and so of card pictures.
    static constexpr int kKindCount = 11;

    std::string typeName() const override { return "GiftCard"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void awake() override;
    /// Destroys the popup at once when there is no gift, else shows the first card.
    void start() override;

    /// Shows the next gift of a known kind, skipping the others; after the last one the popup
    /// closes and goes away.
    void nextCard();

    /// True when `type` is one of the gift kinds a card can show.
    static bool isKnownKind(const std::string& type);

    /// Set by the creator before the popup's first frame.
    std::vector<Gift> gifts;
    /// Index of the next gift to look at; it only grows.
    int sayac = 0;
    std::vector<std::string> images;

  private:
    void close();

    std::vector<Color> tints_;
    std::string cardSound_;
    std::string nextButton_ = "TapArea";
    Node* card_ = nullptr;
    Image* picture_ = nullptr;
    Text* name_ = nullptr;
    Text* count_ = nullptr;
    int shown_ = 0;
    bool closing_ = false;
};

/// Shows `gifts` in a gift-card popup on top of the current scene ("FrontCanvas", else
/// "Canvas"); nothing when no gift is of a kind a card can show. The popup destroys itself
/// after the last card.
void openGiftCards(World& world, std::vector<GiftCard::Gift> gifts);

}  // namespace wordsky
