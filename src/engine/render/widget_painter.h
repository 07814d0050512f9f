#pragma once

#include <pango/pangocairo.h>

#include <memory>

#include "engine/render/cairo_surface.h"
#include "engine/render/font_resolver.h"
#include "engine/render/sprite_store.h"
#include "engine/render/widget_look.h"

namespace wordsky {

class Resources;

/// A drawn texture. The widget's rect starts `padX`, `padY` pixels inside the surface;
/// the margin holds what reaches outside the rect (shadows, tall glyphs).
struct PaintedSurface {
    SurfacePtr surface;
    int padX = 0;
    int padY = 0;
    /// Every pixel fully opaque: drawn at rest it replaces what lies under it.
    bool opaque = false;
};

/// Draws one `Look` into a new Cairo image surface, with Pango for every text. Shared by
/// the headless and the window renderer, so both show the same pixels. Text layouts run at
/// 72 dpi, so font sizes in points are sizes in pixels.
class WidgetPainter {
  public:
    explicit WidgetPainter(Resources& resources);
    ~WidgetPainter();
    WidgetPainter(const WidgetPainter&) = delete;
    WidgetPainter& operator=(const WidgetPainter&) = delete;

    /// Draws `look` at its pixel size. Never null, except when Cairo cannot allocate.
    PaintedSurface paint(const Look& look);

    const FontResolver& fonts() const { return fonts_; }
    SpriteStore& sprites() { return sprites_; }
    /// A Pango layout of `markup` in this painter's text context, for measuring.
    PangoLayout* newLayout() const;

  private:
    PaintedSurface paintImage(const ImageLook& look, int width, int height);
    PaintedSurface paintText(const TextLook& look, int width, int height);
    PaintedSurface paintToggle(const ToggleLook& look, int width, int height);
    PaintedSurface paintSlider(const SliderLook& look, int width, int height);
    PaintedSurface paintField(const FieldLook& look, int width, int height);
    PaintedSurface paintDropdown(const DropdownLook& look, int width, int height);
    PaintedSurface paintDropdownList(const DropdownListLook& look, int width, int height);
    PaintedSurface paintWorldSprite(const WorldSpriteLook& look, int width, int height);

    FontResolver fonts_;
    SpriteStore sprites_;
    PangoFontMap* fontMap_ = nullptr;  // owned by Pango (the default map)
    PangoContext* context_ = nullptr;
};

}  // namespace wordsky
