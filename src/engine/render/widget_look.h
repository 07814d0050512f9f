#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/math.h"
#include "engine/ui/graphic.h"

namespace wordsky {

// What one cached texture shows. Everything that changes its pixels is in here and
// nothing else: position, scale, rotation and opacity are applied when the texture is
// composited, so moving or fading a widget never redraws it. Sizes are in pixels of the
// texture, colours are opaque (their alpha goes to compositing).

/// An `Image`: a sprite or, without one, a plain (rounded) panel.
struct ImageLook {
    std::string sprite;
    /// A picture made at run time, drawn instead of the sprite; the same object draws the same.
    std::shared_ptr<const Picture> picture;
    Color tint;
    Image::FillMethod fill = Image::FillMethod::None;
    float fillAmount = 1.0f;
    float cornerRadius = 0.0f;
    bool preserveAspect = true;
    bool shadow = false;  ///< a soft drop shadow around the panel
    bool greyed = false;  ///< grey before the tint: a non-interactable button, a recoloured picture
    bool operator==(const ImageLook&) const = default;
};

/// A `Text` or `RichText`, already turned into Pango markup.
struct TextLook {
    std::string markup;
    std::string families;
    float size = 0.0f;  ///< pixels
    float minSize = 0.0f;
    bool bold = false;
    bool autoSize = false;
    Text::Align align = Text::Align::Center;
    Text::VAlign valign = Text::VAlign::Middle;
    Color color;
    bool operator==(const TextLook&) const = default;
};

struct ToggleLook {
    bool on = false;
    bool operator==(const ToggleLook&) const = default;
};

struct SliderLook {
    float value = 0.0f;  ///< 0..1
    bool operator==(const SliderLook&) const = default;
};

/// An `InputField`: its text or placeholder, and the caret while it has the keyboard.
struct FieldLook {
    std::string text;
    bool placeholder = false;
    bool focused = false;
    bool caret = false;
    bool box = true;  ///< draws its own box (false when the node has an Image for it)
    std::string families;
    float textSize = 0.0f;
    bool operator==(const FieldLook&) const = default;
};

/// A closed `Dropdown`: the chosen option and an arrow.
struct DropdownLook {
    std::string label;
    bool expanded = false;
    bool box = true;
    std::string families;
    float textSize = 0.0f;
    bool operator==(const DropdownLook&) const = default;
};

/// The open list of a `Dropdown`, one row per option.
struct DropdownListLook {
    std::vector<std::string> options;
    int selected = 0;
    float rowHeight = 0.0f;  ///< pixels
    std::string families;
    float textSize = 0.0f;
    bool operator==(const DropdownListLook&) const = default;
};

/// A `SpriteRenderer` in the world, stretched to its size.
struct WorldSpriteLook {
    std::string sprite;
    Color tint;
    bool operator==(const WorldSpriteLook&) const = default;
};

struct Look {
    std::variant<ImageLook, TextLook, ToggleLook, SliderLook, FieldLook, DropdownLook,
                 DropdownListLook, WorldSpriteLook>
        content;
    int width = 0;  ///< pixels
    int height = 0;
    bool operator==(const Look&) const = default;
};

}  // namespace wordsky
