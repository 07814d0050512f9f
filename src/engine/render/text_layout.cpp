/*
 * Builds Pango layouts that measure and draw alike. A context carries the resolution and font
 * options shared by its layouts; each layout then gets its font, direction, alignment and width
 * before its text, and its size can be read once it is returned.
 */
#include "engine/render/text_layout.h"

#include <cmath>

namespace wordsky {

PangoContext* newTextContext() {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(context, 72.0);
    // With hinting off, glyph shapes and advances are not snapped to the pixel grid, so text keeps
    // its proportions at every size.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // Lets glyphs sit at fractions of a pixel, in keeping with the unhinted metrics.
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

LayoutPtr layoutMarkup(PangoContext* context, const std::string& markup, const TextStyle& style,
                       int width) {
    LayoutPtr layout(pango_layout_new(context));
    PangoFontDescription* desc = pango_font_description_from_string(style.families.c_str());
    // Parsing can take trailing words of the string as a style or size; setting the family again
    // restores the full list.
    pango_font_description_set_family(desc, style.families.c_str());
    // Rounds to quarter pixels, at least 1: 23.9 becomes 24. An absolute size is in device units
    // and does not depend on the resolution.
    pango_font_description_set_absolute_size(
        desc, std::max(1.0, std::round(style.size * 4.0) / 4.0) * PANGO_SCALE);
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);

    pango_layout_set_auto_dir(layout.get(), TRUE);
    switch (style.align) {
        case Text::Align::Left:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
            break;
        case Text::Align::Center:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
            break;
        case Text::Align::Right:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
            break;
    }
    // Without a width Pango breaks lines only at line breaks in the text, and `width` is ignored.
    if (style.wrap) {
        pango_layout_set_width(layout.get(), std::max(1, width) * PANGO_SCALE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }

    GError* error = nullptr;
    // Checked beforehand because `pango_layout_set_markup` only logs a warning on bad markup and
    // leaves the layout without the text.
    if (!pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, &error)) {
        g_error_free(error);
        pango_layout_set_text(layout.get(), markup.c_str(), -1);
        return layout;
    }
    pango_layout_set_markup(layout.get(), markup.c_str(), -1);
    return layout;
}

void layoutSize(PangoLayout* layout, int& width, int& height) {
    PangoRectangle logical;
    // Logical extents include line height and spaces, so the size does not depend on which letters
    // have ink.
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    width = logical.width;
    height = logical.height;
}

}  // namespace wordsky
