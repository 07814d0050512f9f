/*
 * Paints one widget look into a new surface, from back to front. `paint` picks the method for the
 * kind of look; that method makes the surface, draws through a short-lived Cairo context and
 * returns it. Where shadows or glyphs reach past the widget's box, the surface is larger and the
 * margin is returned with it. Sprites come from the store, text from the layout functions on one
 * shared context, and control colours from the theme.
 */
#include "engine/render/widget_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/render/rich_text_markup.h"
#include "engine/render/text_layout.h"
#include "engine/render/theme.h"

namespace wordsky {
namespace {

// Ties the Cairo context to a scope, so every return path destroys it. Copying is off because two
// owners would destroy it twice.
struct CairoContext {
    explicit CairoContext(const SurfacePtr& surface) : cr(cairo_create(surface.get())) {}
    ~CairoContext() { cairo_destroy(cr); }
    CairoContext(const CairoContext&) = delete;
    CairoContext& operator=(const CairoContext&) = delete;
    cairo_t* cr;
};

void setColor(cairo_t* cr, Color c, float alpha = 1.0f) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha * c.a);
}

// Adds a path and leaves filling, stroking or clipping to the caller. The radius is held to half
// the shorter side: 28 on a 100 x 40 box becomes 20, which makes a pill.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::clamp(r, 0.0, std::min(w, h) / 2.0);
    if (r <= 0.0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    constexpr double kPi = std::numbers::pi;
    // Without a new sub-path Cairo would draw a line from the current point to the first arc. The
    // arcs run clockwise from the top right, and Cairo joins them with the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Cairo has no blur; stacked translucent outlines, widest first, read as a soft shadow.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double reach) {
    // With a reach of 12 the outlines grow by 12, 10, 8, 6, 4 and 2 pixels, each at a sixth of the
    // shadow's alpha. They overlap fully in the middle, where they add up to about 0.15, and thin
    // out towards the edge. The radius grows along, so the corners stay concentric.
    constexpr int kSteps = 6;
    for (int i = kSteps; i >= 1; --i) {
        const double grow = reach * i / kSteps;
        roundedRect(cr, x - grow, y - grow, w + 2 * grow, h + 2 * grow, r + grow);
        setColor(cr, theme::kShadow, 1.0f / kSteps);
        cairo_fill(cr);
    }
}

// Narrows the clip of `cr` to the filled part, and the clip stays in force for what the caller
// draws next. An amount of 0 leaves an empty clip, so nothing shows.
void clipToFill(cairo_t* cr, const ImageLook& look, double w, double h) {
    const double amount = std::clamp(look.fillAmount, 0.0f, 1.0f);
    switch (look.fill) {
        case Image::FillMethod::None:
            return;
        case Image::FillMethod::Horizontal:
            cairo_rectangle(cr, 0, 0, w * amount, h);
            break;
        case Image::FillMethod::Vertical:
            // Fills from the bottom up: with a height of 100 and an amount of 0.3, rows 70 to 100
            // show.
            cairo_rectangle(cr, 0, h * (1 - amount), w, h * amount);
            break;
        case Image::FillMethod::Radial: {
            if (amount >= 1.0) return;
            // Clockwise from twelve o'clock, like a countdown ring.
            constexpr double kPi = std::numbers::pi;
            // A wedge from the centre; its radius is the box's diagonal, so the arc lies outside
            // the corners. An amount of 0.25 runs from -90 to 0 degrees and shows the upper right
            // quarter.
            cairo_move_to(cr, w / 2, h / 2);
            cairo_arc(cr, w / 2, h / 2, std::hypot(w, h), -kPi / 2, -kPi / 2 + 2 * kPi * amount);
            cairo_close_path(cr);
            break;
        }
    }
    cairo_clip(cr);
}

// Multiplies the (premultiplied) pixels by `tint`, optionally first turning them grey.
void tintPixels(const SurfacePtr& surface, Color tint, bool greyed) {
    // White without greying would change no pixel. The tint's alpha plays no part here: each pixel
    // keeps its own alpha.
    if (tint.r == 1.0f && tint.g == 1.0f && tint.b == 1.0f && !greyed) return;
    // Drawing still pending in Cairo must reach the memory before the pixels are read.
    cairo_surface_flush(surface.get());
    auto* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const int w = cairo_image_surface_get_width(surface.get());
    const int h = cairo_image_surface_get_height(surface.get());
    // Factors are in 256ths so that 1.0 is 256 and the shift by 8 gives the channel back
    // unchanged. At 0.5 the factor is 128 and 200 becomes 100. Factors above 1 are clamped, which
    // keeps each colour at or below its alpha.
    const auto mr = static_cast<std::uint32_t>(std::lround(std::clamp(tint.r, 0.0f, 1.0f) * 256));
    const auto mg = static_cast<std::uint32_t>(std::lround(std::clamp(tint.g, 0.0f, 1.0f) * 256));
    const auto mb = static_cast<std::uint32_t>(std::lround(std::clamp(tint.b, 0.0f, 1.0f) * 256));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The weights add up to 256, so white stays 255. Weighting premultiplied values works
            // because the grey comes out scaled by the same alpha.
            if (greyed) r = g = b = (r * 77 + g * 150 + b * 29) >> 8;
            r = (r * mr) >> 8;
            g = (g * mg) >> 8;
            b = (b * mb) >> 8;
            row[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
}

// The counterpart of the greying in `tintPixels` for a single colour, with the same weights up to
// rounding.
Color greyOf(Color c) {
    const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {l, l, l, c.a};
}

// Places `picture` in a w x h box, keeping its aspect (centred) when asked.
void paintPicture(cairo_t* cr, cairo_surface_t* picture, double w, double h, bool preserveAspect) {
    // A 200 x 100 picture in a 100 x 100 box has scales 0.5 and 1. Keeping the aspect takes the
    // smaller, so it is drawn 100 x 50 with 25 pixels free above and below. Otherwise each axis
    // stretches on its own.
    const double pw = cairo_image_surface_get_width(picture);
    const double ph = cairo_image_surface_get_height(picture);
    double sx = w / pw, sy = h / ph, ox = 0, oy = 0;
    if (preserveAspect) {
        sx = sy = std::min(sx, sy);
        ox = (w - pw * sx) / 2;
        oy = (h - ph * sy) / 2;
    }
    // The saved state brings back the caller's transform; a clip set by the caller applies
    // throughout.
    cairo_save(cr);
    cairo_translate(cr, ox, oy);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Scaling samples past the picture's border; repeating the edge pixels keeps the rim from
    // fading into transparency. The rectangle below, in picture pixels, stops the repeated edge
    // from showing outside the picture.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, pw, ph);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The point is the top left corner of the layout. The colour applies where the markup sets none of
// its own.
void showLayout(cairo_t* cr, PangoLayout* layout, double x, double y, Color color) {
    cairo_move_to(cr, x, y);
    setColor(cr, color);
    pango_cairo_show_layout(cr, layout);
}

void paintBox(cairo_t* cr, double w, double h, bool focused) {
    // A stroke lies half on each side of its path, so the path moves in by half the line width,
    // 1.5 for a width of 3, and the whole outline fits on the surface.
    const double inset = theme::kOutlineWidth / 2.0;
    roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset,
                std::min<double>(theme::kCornerRadius, h / 2));
    setColor(cr, theme::kSurface);
    // Keeps the path for the outline stroked after it.
    cairo_fill_preserve(cr);
    setColor(cr, focused ? theme::kPrimary : theme::kOutline);
    cairo_set_line_width(cr, theme::kOutlineWidth);
    cairo_stroke(cr);
}

}  // namespace

// The painter owns the text context and releases it in the destructor. Its layouts take their size
// and pixels from this context's settings.
WidgetPainter::WidgetPainter(Resources& resources)
    : fonts_(resources), sprites_(resources), context_(newTextContext()) {}

WidgetPainter::~WidgetPainter() {
    g_object_unref(context_);
}

// The caller owns the returned layout and must unref it.
PangoLayout* WidgetPainter::newLayout() const {
    return pango_layout_new(context_);
}

namespace {

/// Whether every pixel of an ARGB32 surface has full alpha (most stop at the first corner).
bool opaque(cairo_surface_t* surface) {
    // The loop below reads each pixel as a 32-bit word with alpha on top, which holds for this
    // format.
    if (!surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return false;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

}  // namespace

// Sizes below 1 are raised to 1, so each method gets a box with some area. Only images are scanned
// for full opacity; the other kinds are returned as their methods made them. The scan comes last
// because rounded corners, partial fills and free space around a picture all decide its result.
PaintedSurface WidgetPainter::paint(const Look& look) {
    const int w = std::max(1, look.width);
    const int h = std::max(1, look.height);
    return std::visit(
        [&](const auto& content) -> PaintedSurface {
            using T = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<T, ImageLook>) {
                PaintedSurface painted = paintImage(content, w, h);
                painted.opaque = opaque(painted.surface.get());
                return painted;
            } else if constexpr (std::is_same_v<T, TextLook>)
                return paintText(content, w, h);
            else if constexpr (std::is_same_v<T, ToggleLook>)
                return paintToggle(content, w, h);
            else if constexpr (std::is_same_v<T, SliderLook>)
                return paintSlider(content, w, h);
            else if constexpr (std::is_same_v<T, FieldLook>)
                return paintField(content, w, h);
            else if constexpr (std::is_same_v<T, DropdownLook>)
                return paintDropdown(content, w, h);
            else if constexpr (std::is_same_v<T, DropdownListLook>)
                return paintDropdownList(content, w, h);
            else
                return paintWorldSprite(content, w, h);
        },
        look.content);
}

// A run-time picture takes precedence over the sprite and is converted on every paint, without
// passing through the store. When neither gives a surface, the code goes on to draw a panel in the
// tint.
PaintedSurface WidgetPainter::paintImage(const ImageLook& look, int w, int h) {
    SurfacePtr picture = look.picture ? surfaceOf(*look.picture) : sprites_.picture(look.sprite);
    if (picture) {
        PaintedSurface out{makeImageSurface(w, h)};
        if (!out.surface) return out;
        CairoContext c(out.surface);
        // Clips intersect: the picture shows where it lies both inside the rounded corners and
        // inside the filled part.
        if (look.cornerRadius > 0) {
            roundedRect(c.cr, 0, 0, w, h, look.cornerRadius);
            cairo_clip(c.cr);
        }
        clipToFill(c.cr, look, w, h);
        paintPicture(c.cr, picture.get(), w, h, look.preserveAspect);
        // Tints the new surface, not `picture`, which the sprite store may hand out again for
        // another widget.
        tintPixels(out.surface, look.tint, look.greyed);
        return out;
    }
    // A panel: a plain (rounded) rectangle in the colour, with a shadow when it floats.
    const int pad =
        look.shadow ? static_cast<int>(std::ceil(theme::kShadowBlur + theme::kShadowOffset)) : 0;
    // With a blur of 12 and an offset of 8 the margin is 20 on each side, so a 100 x 50 panel gets
    // a 140 x 90 surface. The translation below puts the origin back at the panel's corner.
    PaintedSurface out{makeImageSurface(w + 2 * pad, h + 2 * pad), pad, pad};
    if (!out.surface) return out;
    CairoContext c(out.surface);
    cairo_translate(c.cr, pad, pad);
    if (look.shadow)
        softShadow(c.cr, 0, theme::kShadowOffset, w, h, look.cornerRadius, theme::kShadowBlur);
    // Set after the shadow, so a partly filled panel still casts the shadow of its full shape.
    clipToFill(c.cr, look, w, h);
    roundedRect(c.cr, 0, 0, w, h, look.cornerRadius);
    setColor(c.cr, look.greyed ? greyOf(look.tint) : look.tint, 1.0f);
    cairo_fill(c.cr);
    return out;
}

// Lays out the markup at the box's width, then sizes the surface from the final layout, so
// shrinking has to be finished before the margins are computed.
PaintedSurface WidgetPainter::paintText(const TextLook& look, int w, int h) {
    TextStyle style{look.families, look.size, look.bold, look.align, true};
    LayoutPtr layout = layoutMarkup(context_, look.markup, style, w);
    int tw = 0, th = 0;
    layoutSize(layout.get(), tw, th);
    // Shrinks by a tenth at a time until the height fits: from 40 with a minimum of 24 it tries
    // 36, 32.4, 29.16, 26.24 and 24. Landing exactly on the minimum ends the loop, even when the
    // text is still too tall.
    while (look.autoSize && th > h && style.size > look.minSize) {
        style.size = std::max(look.minSize, style.size * 0.9f);
        layout = layoutMarkup(context_, look.markup, style, w);
        layoutSize(layout.get(), tw, th);
    }
    // Glyphs may reach past a tight rect; the margin keeps them whole.
    const int padX = 2 + static_cast<int>(std::ceil(style.size * 0.1f));
    // Text taller than the box adds half of its excess to the margin. At size 40, text 80 high in
    // a box of 50 gives 15 + 2 + 4 = 21. Middle alignment then starts at -15, which still lies on
    // the surface.
    const int padY = std::max(2, (th - h) / 2 + 2 + static_cast<int>(std::ceil(style.size * 0.1f)));
    PaintedSurface out{makeImageSurface(w + 2 * padX, h + 2 * padY), padX, padY};
    if (!out.surface) return out;
    double y = 0;
    if (look.valign == Text::VAlign::Middle)
        y = (h - th) / 2.0;
    else if (look.valign == Text::VAlign::Bottom)
        y = h - th;
    CairoContext c(out.surface);
    showLayout(c.cr, layout.get(), padX, padY + y, look.color);
    return out;
}

PaintedSurface WidgetPainter::paintToggle(const ToggleLook& look, int w, int h) {
    PaintedSurface out{makeImageSurface(w, h)};
    if (!out.surface) return out;
    CairoContext c(out.surface);
    // A switch pill, as wide as it can be up to twice its height, at the left.
    const double th = h;
    // In a 120 x 40 box the pill is 80 wide, the inset 4 and the knob radius 16, so the knob's
    // centre is at 20 when off and at 60 when on.
    const double tw = std::min<double>(w, th * 2.0);
    roundedRect(c.cr, 0, 0, tw, th, th / 2);
    setColor(c.cr, look.on ? theme::kSuccess : theme::kOutline);
    cairo_fill(c.cr);
    const double inset = th * theme::kToggleKnobInset;
    const double r = th / 2 - inset;
    const double cx = look.on ? tw - inset - r : inset + r;
    cairo_arc(c.cr, cx, th / 2, r, 0, 2 * std::numbers::pi);
    setColor(c.cr, theme::kSurface);
    cairo_fill(c.cr);
    return out;
}

PaintedSurface WidgetPainter::paintSlider(const SliderLook& look, int w, int h) {
    PaintedSurface out{makeImageSurface(w, h)};
    if (!out.surface) return out;
    CairoContext c(out.surface);
    const double knobR = h * theme::kSliderKnobShare / 2;
    const double trackH = h * theme::kSliderTrackShare;
    // The knob's centre travels between these two, so the knob's disc stays inside the box at both
    // ends. A 200 x 40 slider has a knob radius of 18 and a range of 18 to 182; a value of 0.5
    // puts the knob at 100.
    const double x0 = knobR, x1 = w - knobR;
    const double cx = x0 + (x1 - x0) * std::clamp(look.value, 0.0f, 1.0f);
    // Reaches half the track's height past both ends of the range, which centres the round caps on
    // the knob's outermost positions.
    roundedRect(c.cr, x0 - trackH / 2, (h - trackH) / 2, (x1 - x0) + trackH, trackH, trackH / 2);
    setColor(c.cr, theme::kSurfaceSunken);
    cairo_fill(c.cr);
    // Ends under the knob's centre. At value 0 what is left is one round cap, which the knob drawn
    // next covers.
    roundedRect(c.cr, x0 - trackH / 2, (h - trackH) / 2, (cx - x0) + trackH, trackH, trackH / 2);
    setColor(c.cr, theme::kPrimary);
    cairo_fill(c.cr);
    cairo_arc(c.cr, cx, h / 2.0, knobR, 0, 2 * std::numbers::pi);
    setColor(c.cr, theme::kSurface);
    cairo_fill_preserve(c.cr);
    setColor(c.cr, theme::kOutline);
    cairo_set_line_width(c.cr, theme::kOutlineWidth);
    cairo_stroke(c.cr);
    return out;
}

PaintedSurface WidgetPainter::paintField(const FieldLook& look, int w, int h) {
    PaintedSurface out{makeImageSurface(w, h)};
    if (!out.surface) return out;
    CairoContext c(out.surface);
    if (look.box) paintBox(c.cr, w, h, look.focused);
    // The side margin follows the height but has a floor: 20 for a height of 100, and 16.8 for a
    // height of 40.
    const double margin = std::max<double>(theme::kCornerRadius * 0.6, h * 0.2);
    // With a width of 200 and a margin of 20 the room is 160. Text 200 wide then starts at 20 +
    // 160 - 200 = -20 and ends at 180, level with the right margin.
    const double room = w - 2 * margin;
    TextStyle style{look.families, look.textSize, false, Text::Align::Left, false};
    // Escaping makes typed angle brackets and ampersands show as themselves. The style does not
    // wrap, so the width of 0 has no effect.
    LayoutPtr layout = layoutMarkup(context_, plainTextMarkup(look.text), style, 0);
    int tw = 0, th = 0;
    layoutSize(layout.get(), tw, th);
    // A text longer than the box shows its end, where the caret is.
    const double x = tw > room ? margin + room - tw : margin;
    const double y = (h - th) / 2.0;
    // The clip leaves half a margin on each side, so long text is cut before it reaches the
    // outline while a caret at its end still shows.
    cairo_rectangle(c.cr, margin * 0.5, 0, w - margin, h);
    cairo_clip(c.cr);
    showLayout(c.cr, layout.get(), x, y, look.placeholder ? theme::kInkMuted : theme::kInk);
    if (look.caret) {
        PangoRectangle strong;
        // Pango wants a byte index into the text without markup, which is what `text.size()`
        // gives, also for letters of several bytes. With a placeholder the caret stands at index
        // 0.
        pango_layout_get_cursor_pos(layout.get(),
                                    look.placeholder ? 0 : static_cast<int>(look.text.size()),
                                    &strong, nullptr);
        // Cursor positions come in Pango units, 1024 to a pixel, relative to the layout's left
        // edge.
        const double cx = x + static_cast<double>(strong.x) / PANGO_SCALE;
        const double ch = std::max<double>(th, look.textSize);
        cairo_rectangle(c.cr, cx, (h - ch) / 2.0, theme::kCaretWidth, ch);
        setColor(c.cr, theme::kPrimary);
        cairo_fill(c.cr);
    }
    return out;
}

PaintedSurface WidgetPainter::paintDropdown(const DropdownLook& look, int w, int h) {
    PaintedSurface out{makeImageSurface(w, h)};
    if (!out.surface) return out;
    CairoContext c(out.surface);
    if (look.box) paintBox(c.cr, w, h, look.expanded);
    const double margin = std::max<double>(theme::kCornerRadius * 0.6, h * 0.2);
    // Half the arrow's width, and also its full height.
    const double arrow = h * 0.22;
    TextStyle style{look.families, look.textSize, false, Text::Align::Left, false};
    LayoutPtr layout = layoutMarkup(context_, plainTextMarkup(look.label), style, 0);
    int tw = 0, th = 0;
    layoutSize(layout.get(), tw, th);
    // Saved so that the label's clip is gone before the arrow is drawn outside it.
    cairo_save(c.cr);
    // Keeps a long label off the arrow. At 400 x 100 the margin is 20 and `arrow` 22: the label is
    // cut at 326 and the arrow spans 336 to 380.
    cairo_rectangle(c.cr, margin * 0.5, 0, w - 2 * margin - arrow * 2, h);
    cairo_clip(c.cr);
    showLayout(c.cr, layout.get(), margin, (h - th) / 2.0, theme::kInk);
    cairo_restore(c.cr);
    // The arrow points where the list is: down when closed, up when open.
    const double ax = w - margin - arrow, ay = h / 2.0, dir = look.expanded ? -1.0 : 1.0;
    // `dir` mirrors the triangle about the middle line: the flat side is above the tip at 1 and
    // below it at -1.
    cairo_move_to(c.cr, ax - arrow, ay - dir * arrow / 2);
    cairo_line_to(c.cr, ax + arrow, ay - dir * arrow / 2);
    cairo_line_to(c.cr, ax, ay + dir * arrow / 2);
    cairo_close_path(c.cr);
    setColor(c.cr, theme::kInk);
    cairo_fill(c.cr);
    return out;
}

PaintedSurface WidgetPainter::paintDropdownList(const DropdownListLook& look, int w, int h) {
    const int pad = static_cast<int>(std::ceil(theme::kShadowBlur + theme::kShadowOffset));
    PaintedSurface out{makeImageSurface(w + 2 * pad, h + 2 * pad), pad, pad};
    if (!out.surface) return out;
    CairoContext c(out.surface);
    cairo_translate(c.cr, pad, pad);
    // Held to half a row, so the rounding at a corner stays within the first or last row.
    const double radius = std::min<double>(theme::kCornerRadius, look.rowHeight / 2);
    softShadow(c.cr, 0, theme::kShadowOffset, w, h, radius, theme::kShadowBlur);
    roundedRect(c.cr, 0, 0, w, h, radius);
    setColor(c.cr, theme::kSurface);
    cairo_fill_preserve(c.cr);
    // The clip stays for the rows, so a selected first or last row keeps to the rounded corners.
    // It also hides the outer half of the outline, leaving 1.5 of its 3 pixels.
    cairo_clip_preserve(c.cr);
    setColor(c.cr, theme::kOutline);
    cairo_set_line_width(c.cr, theme::kOutlineWidth);
    cairo_stroke(c.cr);
    const double margin = std::max<double>(theme::kCornerRadius * 0.6, look.rowHeight * 0.2);
    for (std::size_t i = 0; i < look.options.size(); ++i) {
        // Rows are stacked from the top by index: with a row height of 40, row 2 starts at 80.
        const double top = look.rowHeight * static_cast<double>(i);
        // Matches at most one row; a `selected` outside the list marks none. The marked row also
        // has its text in bold, and its background must be filled before the text is drawn.
        if (static_cast<int>(i) == look.selected) {
            cairo_rectangle(c.cr, 0, top, w, look.rowHeight);
            setColor(c.cr, theme::kSurfaceSunken);
            cairo_fill(c.cr);
        }
        TextStyle style{look.families, look.textSize, static_cast<int>(i) == look.selected,
                        Text::Align::Left, false};
        LayoutPtr layout = layoutMarkup(context_, plainTextMarkup(look.options[i]), style, 0);
        int tw = 0, th = 0;
        layoutSize(layout.get(), tw, th);
        showLayout(c.cr, layout.get(), margin, top + (look.rowHeight - th) / 2.0, theme::kInk);
    }
    return out;
}

PaintedSurface WidgetPainter::paintWorldSprite(const WorldSpriteLook& look, int w, int h) {
    PaintedSurface out{makeImageSurface(w, h)};
    SurfacePtr picture = sprites_.picture(look.sprite);
    // A sprite that gives no picture leaves the new surface without any drawing; unlike
    // `paintImage`, there is no panel to fall back on.
    if (!out.surface || !picture) return out;
    CairoContext c(out.surface);
    // The picture is stretched to both sides regardless of its aspect, and the tint then goes on
    // the copy, leaving the store's picture as it was.
    paintPicture(c.cr, picture.get(), w, h, false);
    tintPixels(out.surface, look.tint, false);
    return out;
}

}  // namespace wordsky
