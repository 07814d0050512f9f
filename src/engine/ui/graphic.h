#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace wordsky {

struct Picture;

/// Anything drawn in a UI rect. `raycastTarget` graphics catch pointer events, so a panel
/// in front of a button blocks it. `version` changes whenever the look changes, which lets
/// a renderer redraw only what changed.
class Graphic : public Component {
  public:
    Color color() const { return color_; }
    void setColor(Color c);
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool value) { raycastTarget_ = value; }
    std::uint64_t version() const { return version_; }

  protected:
    void configureGraphic(Properties& p);
    void changed() { ++version_; }

  private:
    Color color_;
    bool raycastTarget_ = true;
    std::uint64_t version_ = 1;
};

/// A picture, optionally filled partly (progress bars, stars) and with rounded corners.
class Image : public Graphic {
  public:
    enum class FillMethod { None, Horizontal, Vertical, Radial };

    std::string typeName() const override { return "Image"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;

    /// Resource path of the sprite ("" draws a plain rectangle in the colour).
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string path);
    /// A picture made at run time (a camera frame, a photo), drawn instead of the sprite while
    /// set; null goes back to the sprite. Each new picture object redraws the image.
    const std::shared_ptr<const Picture>& picture() const { return picture_; }
    void setPicture(std::shared_ptr<const Picture> picture);
    /// 0..1 of the picture drawn along the fill method.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);
    FillMethod fillMethod() const { return fillMethod_; }
    float cornerRadius() const { return cornerRadius_; }
    bool preserveAspect() const { return preserveAspect_; }
    /// Draws the picture in shades of grey before the colour multiplies it, so that the
    /// colour recolours the picture and keeps its shading (one picture in several colours).
    /// A plain rectangle (no sprite) turns grey.
    bool greyscale() const { return greyscale_; }
    void setGreyscale(bool greyscale);

  private:
    std::string sprite_;
    std::shared_ptr<const Picture> picture_;
    float fillAmount_ = 1.0f;
    FillMethod fillMethod_ = FillMethod::None;
    float cornerRadius_ = 0.0f;
    bool preserveAspect_ = true;
    bool greyscale_ = false;
};

/// Plain text. `font` is a resource path such as "Fonts/Righteous".
class Text : public Graphic {
  public:
    enum class Align { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };

    Text() { setRaycastTarget(false); }
    std::string typeName() const override { return "Text"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    /// The text without markup, as a player reads it.
    virtual std::string displayedText() const { return text_; }
    virtual bool rich() const { return false; }
    const std::string& font() const { return font_; }
    void setFont(std::string font);
    float fontSize() const { return fontSize_; }
    void setFontSize(float size);
    Align align() const { return align_; }
    VAlign verticalAlign() const { return valign_; }
    bool bold() const { return bold_; }
    /// Shrinks the size until the text fits its rect.
    bool autoSize() const { return autoSize_; }

  private:
    std::string text_;
    std::string font_ = "Fonts/Righteous";
    float fontSize_ = 48.0f;
    Align align_ = Align::Center;
    VAlign valign_ = VAlign::Middle;
    bool bold_ = false;
    bool autoSize_ = false;
};

/// Text with "<color=...>" tags (and <b>, <i>, <size=N>).
class RichText : public Text {
  public:
    std::string typeName() const override { return "RichText"; }
    std::string displayedText() const override;
    bool rich() const override { return true; }
    /// Removes the markup tags from `text`.
    static std::string stripTags(const std::string& text);
};

}  // namespace wordsky
