/*
 * Builds each frame in three steps: the composer turns the world into an ordered list of layers,
 * each layer's cached Cairo surface becomes an SDL texture, and the textures are drawn over the
 * background inside the letterbox. Both public paths share that work: render presents the result,
 * while screenshot reads it back from SDL. The letterbox stored while drawing is also the crop
 * rectangle of a screenshot, so drawing has to come first. SDL textures live in the composer's
 * cache entries, and an entry is uploaded when it has none yet.
 */
#include "engine/sdl/sdl_renderer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/log.h"
#include "engine/render/headless_renderer.h"
#include "engine/world.h"

namespace wordsky {
namespace {

// Cairo's surfaces are premultiplied; a renderer that cannot blend those gets straight
// alpha instead.
void unpremultiply(std::vector<std::uint32_t>& pixels) {
    for (auto& p : pixels) {
        const std::uint32_t a = p >> 24;
        // Alpha 0 would divide by zero, and 255 leaves the colours as they are. For the rest,
        // alpha 128 with a stored channel of 64 gives 64 * 255 / 128 = 127; the cap at 255 holds a
        // channel that exceeds its alpha.
        if (a == 0 || a == 255) continue;
        const std::uint32_t r = std::min<std::uint32_t>(255, ((p >> 16) & 0xFF) * 255 / a);
        const std::uint32_t g = std::min<std::uint32_t>(255, ((p >> 8) & 0xFF) * 255 / a);
        const std::uint32_t b = std::min<std::uint32_t>(255, (p & 0xFF) * 255 / a);
        p = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

}  // namespace

// The composed mode adds the source as it is and scales the destination by one minus source alpha,
// because the source colours already carry their alpha. Composing it does not show that the
// renderer supports it; that comes out at the first upload.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer)
    : renderer_(renderer),
      premultipliedBlend_(SDL_ComposeCustomBlendMode(
          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD)) {}

// The cached textures hold SDL textures; they go before the SDL renderer does.
SdlRenderer::~SdlRenderer() {
    composer_.reset();
}

// Null means there is nothing to draw, either because the entry has no surface or because SDL
// refused the texture; drawFrame then skips that layer and goes on.
SDL_Texture* SdlRenderer::textureOf(const CachedTexture& cached) {
    if (cached.backend) return static_cast<SDL_Texture*>(cached.backend.get());
    cairo_surface_t* surface = cached.painted.surface.get();
    if (!surface) return nullptr;
    // Cairo may still hold pending drawing, so it must be flushed before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) {
        warnOnce("sdl-texture", std::string("SDL cannot make a texture: ") + SDL_GetError());
        return nullptr;
    }
    // A refusal switches this renderer to straight alpha for good: later uploads are converted
    // too, and drawFrame stops scaling the colours by the layer's alpha.
    if (premultiplied_ && SDL_SetTextureBlendMode(texture, premultipliedBlend_) != 0) {
        premultiplied_ = false;
        log().info(
            "the SDL renderer cannot blend premultiplied alpha; textures are converted on upload");
    }
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (premultiplied_) {
        SDL_UpdateTexture(texture, nullptr, data, stride);
    } else {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        // Rows are copied one at a time because Cairo's stride may be longer than w * 4 bytes.
        // Converting a copy leaves the cached surface premultiplied, as Cairo expects it.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y) * w], data + y * stride, w * 4u);
        unpremultiply(pixels);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    }
    ++uploads_;
    // The deleter travels with the pointer, so the cache can drop an entry without knowing about
    // SDL.
    cached.backend = std::shared_ptr<void>(
        texture, [](void* t) { SDL_DestroyTexture(static_cast<SDL_Texture*>(t)); });
    return texture;
}

void SdlRenderer::drawFrame(World& world) {
    // A composer is bound to one Resources object; a world with another one gets a new composer
    // and an empty texture cache.
    if (!composer_ || resources_ != &world.resources()) {
        resources_ = &world.resources();
        composer_ = std::make_unique<FrameComposer>(world.resources());
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    if (outW <= 0 || outH <= 0) return;
    box_ = Letterbox::fit(static_cast<float>(outW), static_cast<float>(outH));
    // Whole-pixel offsets keep the textures on the pixel grid.
    const float ox = std::floor(box_.x), oy = std::floor(box_.y);
    const auto& layers = composer_->compose(world, box_.scale);

    // Black goes over the whole output first, so the bars stay black once the background fills
    // only the canvas.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const Color bg = composer_->background();
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(bg.r * 255),
                           static_cast<Uint8>(bg.g * 255), static_cast<Uint8>(bg.b * 255), 255);
    const SDL_FRect canvas{ox, oy, box_.width, box_.height};
    SDL_RenderFillRectF(renderer_, &canvas);
    const SDL_Rect canvasClip{static_cast<int>(ox), static_cast<int>(oy),
                              static_cast<int>(std::ceil(box_.width)),
                              static_cast<int>(std::ceil(box_.height))};

    for (const Layer& layer : layers) {
        SDL_Texture* texture = textureOf(*layer.texture);
        if (!texture) continue;
        if (layer.clipped) {
            const SDL_Rect clip{static_cast<int>(std::floor(ox + layer.clipX)),
                                static_cast<int>(std::floor(oy + layer.clipY)),
                                static_cast<int>(std::ceil(layer.clipWidth)),
                                static_cast<int>(std::ceil(layer.clipHeight))};
            SDL_RenderSetClipRect(renderer_, &clip);
        } else {
            // Unclipped layers are still held to the canvas, so anything hanging over its edge
            // does not show in the bars.
            SDL_RenderSetClipRect(renderer_, &canvasClip);
        }
        const auto& t = *layer.texture;
        // Padding scales with the layer. A look 100 wide shown 150 wide gives sx = 1.5, so 4
        // pixels of padding become 6 and the texture starts 6 pixels left of the layer.
        const float sx = layer.width / static_cast<float>(std::max(1, t.look.width));
        const float sy = layer.height / static_cast<float>(std::max(1, t.look.height));
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        const SDL_FRect dst{ox + layer.x - t.painted.padX * sx, oy + layer.y - t.painted.padY * sy,
                            tw * sx, th * sy};
        // SDL measures the centre from the corner of dst, padding included: in that example 6 + 75
        // = 81, the middle of the layer itself.
        const SDL_FPoint center{t.painted.padX * sx + layer.width / 2,
                                t.painted.padY * sy + layer.height / 2};
        const auto a = static_cast<Uint8>(std::lround(std::clamp(layer.alpha, 0.0f, 1.0f) * 255));
        // Premultiplied colours must fade together with alpha, or a half-faded layer would still
        // add its full colour. Both values are set on each draw because a cached texture keeps
        // those of its last one.
        if (premultiplied_) SDL_SetTextureColorMod(texture, a, a, a);
        SDL_SetTextureAlphaMod(texture, a);
        SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, layer.angle, &center, SDL_FLIP_NONE);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::render(World& world) {
    drawFrame(world);
    SDL_RenderPresent(renderer_);
}

bool SdlRenderer::screenshot(World& world, const std::filesystem::path& file) {
    // Nothing is presented before the read, since the back buffer's contents are not dependable
    // after a present.
    drawFrame(world);
    const SDL_Rect area{static_cast<int>(std::floor(box_.x)), static_cast<int>(std::floor(box_.y)),
                        static_cast<int>(std::lround(box_.width)),
                        static_cast<int>(std::lround(box_.height))};
    SurfacePtr image = makeImageSurface(area.w, area.h);
    if (!image) return false;
    cairo_surface_flush(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_ARGB8888,
                             cairo_image_surface_get_data(image.get()), stride) != 0) {
        log().error("screenshot {} cannot read the window: {}", file.string(), SDL_GetError());
        return false;
    }
    // The canvas is opaque; make sure the PNG is too, whatever the back buffer's alpha.
    auto* data = cairo_image_surface_get_data(image.get());
    for (int y = 0; y < area.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < area.w; ++x) row[x] |= 0xFF000000u;
    }
    // The pixels were written behind Cairo's back, so it has to be told before the surface is used
    // again.
    cairo_surface_mark_dirty(image.get());
    return writePng(image.get(), file);
}

}  // namespace wordsky
