/*
 * Converts picture files and pictures made at run time to Cairo surfaces, and keeps those of
 * sprites in a store that drops the least recently used first. A request tries the map; a miss
 * finds the file through the resources, decodes it, records the result even when it failed, and
 * then trims. Each map entry holds the position of its path in the use list, so map, list and byte
 * count must change together.
 */
#include "engine/render/sprite_store.h"

#include <SDL_image.h>

#include <cstdint>

#include "engine/log.h"
#include "engine/picture.h"
#include "engine/resources.h"

namespace wordsky {

SurfacePtr surfaceOf(const Picture& picture) {
    if (picture.empty()) return {};
    SurfacePtr out = makeImageSurface(picture.width, picture.height);
    if (!out) return out;
    cairo_surface_flush(out.get());
    auto* dst = cairo_image_surface_get_data(out.get());
    const int dstStride = cairo_image_surface_get_stride(out.get());
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* src = &picture.rgba[static_cast<std::size_t>(y) * picture.width * 4];
        auto* row = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
        for (int x = 0; x < picture.width; ++x, src += 4) {
            // Cairo wants premultiplied alpha; pictures hold straight alpha.
            const std::uint32_t a = src[3];
            // The division rounds down, so a colour never exceeds its alpha, as premultiplied
            // pixels require: 200 at alpha 128 becomes 100.
            const std::uint32_t r = src[0] * a / 255;
            const std::uint32_t g = src[1] * a / 255;
            const std::uint32_t b = src[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Pixels were written behind Cairo's back; this makes it drop anything it cached of the
    // surface.
    cairo_surface_mark_dirty(out.get());
    return out;
}

SurfacePtr decodePicture(const std::string& file) {
    const auto picture = loadPicture(file);
    return picture ? surfaceOf(*picture) : SurfacePtr{};
}

SurfacePtr SpriteStore::picture(const std::string& path) {
    if (path.empty()) return {};
    if (auto it = pictures_.find(path); it != pictures_.end()) {
        // Splicing moves the list node itself, so the stored iterator stays valid.
        uses_.splice(uses_.begin(), uses_, it->second.use);
        return it->second.picture;
    }
    SurfacePtr picture;
    if (auto sprite = resources_.sprite(path)) {
        picture = decodePicture(sprite->file.string());
        if (!picture)
            warnOnce("sprite-decode:" + path,
                     "sprite \"" + path + "\" cannot be decoded: " + IMG_GetError());
    }
    // A picture that failed stays failed (no decoding attempt on every draw), at no cost.
    const std::size_t size =
        picture ? static_cast<std::size_t>(cairo_image_surface_get_stride(picture.get())) *
                      static_cast<std::size_t>(cairo_image_surface_get_height(picture.get()))
                : 0;
    // The path goes into the list first because the entry stores the iterator to it.
    uses_.push_front(path);
    pictures_[path] = Entry{picture, size, uses_.begin()};
    bytes_ += size;
    if (size > 0) trim();
    return picture;
}

// Drops from the least recent end. Failed entries count 0 bytes but go too when their turn comes,
// after which a request for that path tries to decode it again.
void SpriteStore::trim() {
    // The picture just asked for stays, whatever its size.
    while (bytes_ > budget_ && uses_.size() > 1) {
        auto it = pictures_.find(uses_.back());
        bytes_ -= it->second.bytes;
        pictures_.erase(it);
        uses_.pop_back();
    }
}

}  // namespace wordsky
