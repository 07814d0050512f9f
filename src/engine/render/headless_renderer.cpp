#include "engine/render/headless_renderer.h"

#include <cmath>
#include <numbers>

#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/world.h"

namespace wordsky {

void paintLayers(cairo_t* cr, const std::vector<Layer>& layers, Color background, int width,
                 int height) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, background.r, background.g, background.b, 1.0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
    for (const Layer& layer : layers) {
        const CachedTexture& t = *layer.texture;
        cairo_surface_t* surface = t.painted.surface.get();
        if (!surface) continue;
        cairo_save(cr);
        if (layer.clipped) {
            cairo_rectangle(cr, layer.clipX, layer.clipY, layer.clipWidth, layer.clipHeight);
            cairo_clip(cr);
        }
        if (layer.exact()) {
            cairo_set_source_surface(cr, surface, layer.x - t.painted.padX,
                                     layer.y - t.painted.padY);
        } else {
            const double sx = layer.width / std::max(1, t.look.width);
            const double sy = layer.height / std::max(1, t.look.height);
            cairo_translate(cr, layer.x + layer.width / 2.0, layer.y + layer.height / 2.0);
            cairo_rotate(cr, layer.angle * std::numbers::pi / 180.0);
            cairo_translate(cr, -layer.width / 2.0, -layer.height / 2.0);
            cairo_scale(cr, sx, sy);
            cairo_set_source_surface(cr, surface, -t.painted.padX, -t.painted.padY);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        }
        if (layer.alpha >= 1.0f)
            cairo_paint(cr);
        else
            cairo_paint_with_alpha(cr, layer.alpha);
        cairo_restore(cr);
    }
}

bool writePng(cairo_surface_t* surface, const std::filesystem::path& file) {
    if (!surface) return false;
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        log().error("screenshot {} cannot be written: {}", file.string(),
                    cairo_status_to_string(status));
        return false;
    }
    return true;
}

HeadlessRenderer::HeadlessRenderer(float pixelsPerUnit)
    : scale_(pixelsPerUnit > 0 ? pixelsPerUnit : kDefaultPixelsPerUnit),
      width_(static_cast<int>(std::lround(Canvas::kReferenceResolution.x * scale_))),
      height_(static_cast<int>(std::lround(Canvas::kReferenceResolution.y * scale_))) {}

HeadlessRenderer::~HeadlessRenderer() = default;

void HeadlessRenderer::render(World& world) {
    if (!composer_ || resources_ != &world.resources()) {
        resources_ = &world.resources();
        composer_ = std::make_unique<FrameComposer>(world.resources());
    }
    if (!frame_) frame_ = makeImageSurface(width_, height_);
    if (!frame_) return;
    const auto& layers = composer_->compose(world, scale_);
    cairo_t* cr = cairo_create(frame_.get());
    paintLayers(cr, layers, composer_->background(), width_, height_);
    cairo_destroy(cr);
    cairo_surface_flush(frame_.get());
}

bool HeadlessRenderer::screenshot(World& world, const std::filesystem::path& file) {
    if (!frame_) render(world);
    return writePng(frame_.get(), file);
}

std::uint32_t HeadlessRenderer::pixel(int x, int y) const {
    if (!frame_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const auto* data = cairo_image_surface_get_data(frame_.get());
    const int stride = cairo_image_surface_get_stride(frame_.get());
    return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
}

std::uint64_t HeadlessRenderer::redrawCount() const {
    return composer_ ? composer_->redrawCount() : 0;
}

}  // namespace wordsky
