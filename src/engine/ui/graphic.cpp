/*
 * Loads the look of images and text from template properties and lets it be altered at run time.
 * Both configure methods first call configureGraphic for the shared colour and raycast flag, then
 * read their own fields. The setters here compare before they assign and call changed() only on a
 * real difference, so setting the same value every frame causes no redraw. Rich text is stored
 * with its markup, which displayedText strips on demand.
 */
#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/properties.h"

namespace wordsky {

void Graphic::setColor(Color c) {
    if (c == color_) return;
    color_ = c;
    changed();
}

void Graphic::configureGraphic(Properties& p) {
    // The current value is passed as the fallback, so defaults set by a constructor survive when
    // the template is silent. Text relies on this to stay out of raycasts unless asked.
    color_ = p.color("color", color_);
    raycastTarget_ = p.boolean("raycastTarget", raycastTarget_);
}

void Image::configure(Properties& p, const std::vector<TemplateElement>&) {
    configureGraphic(p);
    sprite_ = p.string("sprite", sprite_);
    fillAmount_ = std::clamp(p.number("fillAmount", fillAmount_), 0.0f, 1.0f);
    // Unlike the other fields, this falls back to "none" rather than the current value. A misspelt
    // method throws, with the fields above already assigned.
    const std::string fill = p.string("fillMethod", "none");
    if (fill == "horizontal")
        fillMethod_ = FillMethod::Horizontal;
    else if (fill == "vertical")
        fillMethod_ = FillMethod::Vertical;
    else if (fill == "radial")
        fillMethod_ = FillMethod::Radial;
    else if (fill == "none")
        fillMethod_ = FillMethod::None;
    else
        throw TemplateError("fillMethod=\"" + fill +
                            "\" is not none, horizontal, vertical or radial");
    cornerRadius_ = p.number("cornerRadius", cornerRadius_);
    preserveAspect_ = p.boolean("preserveAspect", preserveAspect_);
    greyscale_ = p.boolean("greyscale", greyscale_);
}

void Image::setGreyscale(bool greyscale) {
    if (greyscale == greyscale_) return;
    greyscale_ = greyscale;
    changed();
}

void Image::setSprite(std::string path) {
    if (path == sprite_) return;
    sprite_ = std::move(path);
    changed();
}

void Image::setPicture(std::shared_ptr<const Picture> picture) {
    // Compares pointers, not pixels: editing the same picture object in place and setting it again
    // does not count as a change.
    if (picture == picture_) return;
    picture_ = std::move(picture);
    changed();
}

void Image::setFillAmount(float amount) {
    // Clamped before the comparison, so 1.4 on a full image becomes 1.0 and changes nothing.
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount == fillAmount_) return;
    fillAmount_ = amount;
    changed();
}

void Text::configure(Properties& p, const std::vector<TemplateElement>&) {
    configureGraphic(p);
    text_ = p.string("text", text_);
    font_ = p.string("font", font_);
    fontSize_ = p.number("fontSize", fontSize_);
    const std::string align = p.string("align", "center");
    if (align == "left")
        align_ = Align::Left;
    else if (align == "right")
        align_ = Align::Right;
    else if (align == "center")
        align_ = Align::Center;
    else
        throw TemplateError("align=\"" + align + "\" is not left, center or right");
    const std::string valign = p.string("valign", "middle");
    if (valign == "top")
        valign_ = VAlign::Top;
    else if (valign == "bottom")
        valign_ = VAlign::Bottom;
    else if (valign == "middle")
        valign_ = VAlign::Middle;
    else
        throw TemplateError("valign=\"" + valign + "\" is not top, middle or bottom");
    bold_ = p.boolean("bold", bold_);
    autoSize_ = p.boolean("autoSize", autoSize_);
}

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}

void Text::setFont(std::string font) {
    if (font == font_) return;
    font_ = std::move(font);
    changed();
}

void Text::setFontSize(float size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    changed();
}

std::string RichText::displayedText() const {
    return stripTags(text());
}

std::string RichText::stripTags(const std::string& text) {
    static const char* kTags[] = {"color", "b", "i", "size"};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const auto close = text.find('>', i);
            if (close != std::string::npos) {
                std::string inner = text.substr(i + 1, close - i - 1);
                if (!inner.empty() && inner[0] == '/') inner.erase(0, 1);
                // Without '=' the position is npos and substr takes the whole name, so "b" and
                // "color=red" both resolve.
                const auto eq = inner.find('=');
                const std::string name = inner.substr(0, eq);
                bool known = false;
                for (const char* tag : kTags) known = known || name == tag;
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unknown tag loses nothing: only its '<' is copied and scanning resumes at the next
        // character. "2 < 3 <b>x</b>" therefore gives "2 < 3 x", although the first '<' pairs with
        // the '>' of <b>.
        out += text[i++];
    }
    return out;
}

}  // namespace wordsky
