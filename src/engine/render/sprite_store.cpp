#include "engine/render/sprite_store.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/log.h"
#include "engine/resources.h"

namespace wordsky {

SurfacePtr decodePicture(const std::string& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return {};
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return {};
    SurfacePtr out = makeImageSurface(argb->w, argb->h);
    if (out) {
        cairo_surface_flush(out.get());
        auto* dst = cairo_image_surface_get_data(out.get());
        const int dstStride = cairo_image_surface_get_stride(out.get());
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            const auto* src =
                static_cast<const std::uint32_t*>(argb->pixels) + y * (argb->pitch / 4);
            auto* row = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
            for (int x = 0; x < argb->w; ++x) {
                // Cairo wants premultiplied alpha; SDL gives straight alpha.
                const std::uint32_t p = src[x];
                const std::uint32_t a = p >> 24;
                const std::uint32_t r = ((p >> 16) & 0xFF) * a / 255;
                const std::uint32_t g = ((p >> 8) & 0xFF) * a / 255;
                const std::uint32_t b = (p & 0xFF) * a / 255;
                row[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
        SDL_UnlockSurface(argb);
        cairo_surface_mark_dirty(out.get());
    }
    SDL_FreeSurface(argb);
    return out;
}

SurfacePtr SpriteStore::picture(const std::string& path) {
    if (path.empty()) return {};
    if (auto it = pictures_.find(path); it != pictures_.end()) return it->second;
    SurfacePtr picture;
    if (auto sprite = resources_.sprite(path)) {
        picture = decodePicture(sprite->file.string());
        if (!picture)
            warnOnce("sprite-decode:" + path,
                     "sprite \"" + path + "\" cannot be decoded: " + IMG_GetError());
    }
    pictures_[path] = picture;
    return picture;
}

}  // namespace wordsky
