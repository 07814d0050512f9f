#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <string>

#include "engine/ui/graphic.h"

namespace wordsky {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;

/// How a block of text is set.
struct TextStyle {
    std::string families;  ///< Pango family list, e.g. "Comfortaa, Noto Sans"
    float size = 0.0f;     ///< pixels
    bool bold = false;
    Text::Align align = Text::Align::Center;
    /// Wraps at words (and inside words too long for a line) to `width`; else one line.
    bool wrap = true;
};

/// A text context at 72 dpi (a point is a pixel) with fixed font options, so that the same
/// text gives the same pixels on every machine with the same fonts. The caller owns it.
PangoContext* newTextContext();

/// Lays out Pango `markup` (see `richTextMarkup`) in a box `width` pixels wide. Paragraph
/// direction follows the text: Arabic runs right to left, and for a right-to-left
/// paragraph Left and Right alignment swap, so "left" always means "where lines start".
/// Markup that Pango rejects is shown as plain text.
LayoutPtr layoutMarkup(PangoContext* context, const std::string& markup, const TextStyle& style,
                       int width);

/// The laid-out size in pixels (logical extents).
void layoutSize(PangoLayout* layout, int& width, int& height);

}  // namespace wordsky
