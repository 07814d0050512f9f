#pragma once

#include <cairo.h>

#include <memory>

namespace wordsky {

/// Shared ownership of a Cairo surface; destroys it with the last owner.
using SurfacePtr = std::shared_ptr<cairo_surface_t>;

/// Takes ownership of `surface` (which may be in an error state; then returns null).
inline SurfacePtr adoptSurface(cairo_surface_t* surface) {
    if (!surface) return {};
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    return SurfacePtr(surface, cairo_surface_destroy);
}

/// A new transparent ARGB32 (premultiplied) image surface of at least 1 x 1 pixels.
inline SurfacePtr makeImageSurface(int width, int height) {
    return adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width < 1 ? 1 : width,
                                                   height < 1 ? 1 : height));
}

}  // namespace wordsky
