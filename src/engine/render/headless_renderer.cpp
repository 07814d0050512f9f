#include "engine/render/headless_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/world.h"

namespace wordsky {

namespace {

/// The texture's whole surface on the target: the rect and the margin around it.
struct SurfaceBox {
    double x, y, width, height;
};

SurfaceBox boxOf(const Layer& layer) {
    const CachedTexture& t = *layer.texture;
    return {layer.x - t.painted.padX, layer.y - t.painted.padY,
            static_cast<double>(cairo_image_surface_get_width(t.painted.surface.get())),
            static_cast<double>(cairo_image_surface_get_height(t.painted.surface.get()))};
}

/// Drawn at rest and fully opaque: its pixels replace the target's, blending nothing.
bool replaces(const Layer& layer) {
    return layer.exact() && layer.alpha >= 1.0f && layer.texture->painted.surface &&
           layer.texture->painted.opaque;
}

bool coversTarget(const Layer& layer, int width, int height) {
    if (!replaces(layer)) return false;
    if (layer.clipped &&
        (layer.clipX > 0 || layer.clipY > 0 || layer.clipX + layer.clipWidth < width ||
         layer.clipY + layer.clipHeight < height))
        return false;
    const SurfaceBox b = boxOf(layer);
    return b.x <= 0 && b.y <= 0 && b.x + b.width >= width && b.y + b.height >= height;
}

/// The colour of a layer that is a plain rectangle of one colour (a backdrop, a dimmer):
/// filled with it, translucent or not, instead of blending its texture through a mask.
const ImageLook* plainRect(const Layer& layer) {
    const auto* look = std::get_if<ImageLook>(&layer.texture->look.content);
    if (!look || layer.angle != 0.0f || !look->sprite.empty() || look->picture ||
        look->cornerRadius > 0 || look->shadow || look->greyed ||
        look->fill != Image::FillMethod::None)
        return nullptr;
    return look;
}

bool touches(const Layer& layer, const std::vector<PixelBox>& boxes) {
    const TargetBox r = layer.reach();
    return std::any_of(boxes.begin(), boxes.end(), [&r](const PixelBox& b) {
        return r.x1 > static_cast<float>(b.x0) && r.x0 < static_cast<float>(b.x1) &&
               r.y1 > static_cast<float>(b.y0) && r.y0 < static_cast<float>(b.y1);
    });
}

/// Paints the layers that reach into `boxes` (all of them without), clipped by `cr`.
void paintInside(cairo_t* cr, const std::vector<Layer>& layers, Color background, int width,
                 int height, const std::vector<PixelBox>* boxes) {
    // What lies under the last layer that covers the whole target with opaque pixels is
    // never seen: drawing starts there (a full-screen background picture, for one).
    std::size_t first = layers.size();
    while (first > 0 && !coversTarget(layers[first - 1], width, height)) --first;
    if (first == 0) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, background.r, background.g, background.b, 1.0);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
        cairo_restore(cr);
    } else {
        --first;
    }
    for (std::size_t i = first; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        const CachedTexture& t = *layer.texture;
        cairo_surface_t* surface = t.painted.surface.get();
        if (!surface || (boxes && !touches(layer, *boxes))) continue;
        cairo_save(cr);
        if (layer.clipped) {
            cairo_rectangle(cr, layer.clipX, layer.clipY, layer.clipWidth, layer.clipHeight);
            cairo_clip(cr);
        }
        if (const ImageLook* plain = plainRect(layer)) {
            cairo_set_source_rgba(cr, plain->tint.r, plain->tint.g, plain->tint.b,
                                  std::min(1.0f, layer.alpha));
            cairo_rectangle(cr, layer.x, layer.y, layer.width, layer.height);
            cairo_fill(cr);
            cairo_restore(cr);
            continue;
        }
        if (replaces(layer)) {
            // A copy instead of a blend, the same pixels; only inside the surface, since
            // outside it the source would be transparent and clear the target.
            const SurfaceBox b = boxOf(layer);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, surface, b.x, b.y);
            cairo_rectangle(cr, b.x, b.y, b.width, b.height);
            cairo_fill(cr);
            cairo_restore(cr);
            continue;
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
        const cairo_status_t failed = cairo_surface_status(cairo_get_target(cr));
        if (failed != CAIRO_STATUS_SUCCESS) {
            log().error(
                "frame: painting a layer failed ({}): {} x {} texture to {} x {} at {}, {}, "
                "angle {}, alpha {}",
                cairo_status_to_string(failed), cairo_image_surface_get_width(surface),
                cairo_image_surface_get_height(surface), layer.width, layer.height, layer.x,
                layer.y, layer.angle, layer.alpha);
            return;
        }
    }
}

}  // namespace

void paintLayers(cairo_t* cr, const std::vector<Layer>& layers, Color background, int width,
                 int height, const std::vector<PixelBox>* only) {
    if (!only) {
        paintInside(cr, layers, background, width, height, nullptr);
        return;
    }
    // Whole pixels only, so that the clip is a region and blends no edge of its own; one
    // clip of all the boxes paints a pixel in two of them once.
    for (const PixelBox& b : *only) cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    cairo_clip(cr);
    paintInside(cr, layers, background, width, height, only);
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
        damage_.forget();
    }
    if (!frame_) {
        frame_ = makeImageSurface(width_, height_);
        damage_.forget();
    }
    if (!frame_) return;
    const auto& layers = composer_->compose(world, scale_);
    const std::vector<PixelBox> damaged =
        damage_.update(layers, composer_->background(), width_, height_);
    if (damaged.empty()) return;  // every pixel is the last frame's
    const bool whole = damaged.size() == 1 && damaged.front() == PixelBox{0, 0, width_, height_};
    cairo_t* cr = cairo_create(frame_.get());
    paintLayers(cr, layers, composer_->background(), width_, height_, whole ? nullptr : &damaged);
    cairo_destroy(cr);
    cairo_surface_flush(frame_.get());
    // Cairo keeps a failed paint's error on the surface for good, which would fail every later
    // frame and screenshot; the next frame starts on a new surface instead.
    if (cairo_surface_status(frame_.get()) != CAIRO_STATUS_SUCCESS) frame_.reset();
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
