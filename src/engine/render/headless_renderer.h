#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/render/cairo_surface.h"
#include "engine/render/frame_composer.h"
#include "engine/render/frame_damage.h"
#include "engine/renderer.h"

namespace wordsky {

class Resources;

/// Draws frames with software Cairo into an image in memory: no display needed, so tests,
/// servers and CI can draw and take screenshots. Pixels match the window's. A frame paints
/// again only the pixels where a layer changed since the last one.
class HeadlessRenderer : public Renderer {
  public:
    /// The default frame is 540 x 960 pixels, the window's default size.
    static constexpr float kDefaultPixelsPerUnit = 0.5f;

    /// A frame of 1080 x 1920 screen units at `pixelsPerUnit` pixels per unit (> 0).
    explicit HeadlessRenderer(float pixelsPerUnit = kDefaultPixelsPerUnit);
    ~HeadlessRenderer() override;

    void render(World& world) override;
    /// Writes the last frame as PNG (drawing one first when nothing was drawn yet); false,
    /// with a log line, when the file cannot be written.
    bool screenshot(World& world, const std::filesystem::path& file) override;

    int width() const { return width_; }
    int height() const { return height_; }
    /// The last frame; null before the first `render`.
    cairo_surface_t* frame() const { return frame_.get(); }
    /// The colour of a pixel of the last frame as 0xAARRGGBB (x right, y down from the top
    /// left); 0 outside the frame or before the first `render`.
    std::uint32_t pixel(int x, int y) const;
    /// Widget textures drawn since this renderer was made (0 before the first `render`).
    std::uint64_t redrawCount() const;
    /// The shared frame builder, once a world was rendered; null before.
    FrameComposer* composer() const { return composer_.get(); }

  private:
    float scale_;
    int width_;
    int height_;
    Resources* resources_ = nullptr;
    std::unique_ptr<FrameComposer> composer_;
    SurfacePtr frame_;
    FrameDamage damage_;  ///< what of `frame_` the next frame paints again
};

/// Paints `layers` over `background` with Cairo; `cr` maps target pixels (see `Layer`). With
/// `only`, just the pixels inside those boxes; the rest of the target is left as it is.
void paintLayers(cairo_t* cr, const std::vector<Layer>& layers, Color background, int width,
                 int height, const std::vector<PixelBox>* only = nullptr);

/// Writes `surface` as PNG; false when it cannot.
bool writePng(cairo_surface_t* surface, const std::filesystem::path& file);

}  // namespace wordsky
