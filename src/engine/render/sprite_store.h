#pragma once

#include <map>
#include <string>

#include "engine/render/cairo_surface.h"

namespace wordsky {

class Resources;
struct Picture;

/// Decoded pictures of sprites (PNG or JPEG through SDL_image), kept for the run as Cairo
/// surfaces at their own pixel size. A sprite that cannot be found or decoded draws as
/// nothing and is logged once.
class SpriteStore {
  public:
    explicit SpriteStore(Resources& resources) : resources_(resources) {}

    /// The picture of sprite resource `path` ("Words/Images/apple"), or null.
    SurfacePtr picture(const std::string& path);

  private:
    Resources& resources_;
    std::map<std::string, SurfacePtr> pictures_;
};

/// Decodes a PNG or JPEG file into a premultiplied ARGB32 surface; null when it cannot.
SurfacePtr decodePicture(const std::string& file);
/// `picture` as a premultiplied ARGB32 surface of its size; null when it is empty.
SurfacePtr surfaceOf(const Picture& picture);

}  // namespace wordsky
