#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/render/frame_composer.h"
#include "engine/renderer.h"
#include "engine/sdl/letterbox.h"

namespace wordsky {

/// Draws frames in a window: the shared frame composer draws each widget with Cairo into a
/// cached surface, this renderer uploads a surface as an SDL texture only when it was
/// redrawn, and SDL composites the textures into the letterboxed canvas. The canvas is
/// drawn at the window's drawable pixel size, so high-DPI screens get sharp text.
class SdlRenderer : public Renderer {
  public:
    /// Draws through `renderer`, which the caller keeps alive longer than this object.
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;

    void render(World& world) override;
    /// Draws the current frame again and writes the canvas (without the bars) as PNG.
    bool screenshot(World& world, const std::filesystem::path& file) override;

    /// Widget textures drawn since this renderer was made.
    std::uint64_t redrawCount() const { return composer_ ? composer_->redrawCount() : 0; }
    /// Texture uploads since this renderer was made.
    std::uint64_t uploadCount() const { return uploads_; }
    /// The canvas in drawable pixels, as of the last frame.
    const Letterbox& letterbox() const { return box_; }

  private:
    void drawFrame(World& world);
    SDL_Texture* textureOf(const CachedTexture& texture);

    SDL_Renderer* renderer_;
    Resources* resources_ = nullptr;
    std::unique_ptr<FrameComposer> composer_;
    Letterbox box_;
    bool premultiplied_ = true;  ///< the renderer blends premultiplied alpha
    SDL_BlendMode premultipliedBlend_;
    std::uint64_t uploads_ = 0;
};

}  // namespace wordsky
