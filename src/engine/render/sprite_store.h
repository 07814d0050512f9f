#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <string>

#include "engine/render/cairo_surface.h"

namespace wordsky {

class Resources;
struct Picture;

/// Decoded pictures of sprites (PNG or JPEG through SDL_image) as Cairo surfaces at their
/// own pixel size. The pictures used least recently go once the store holds more than its
/// budget: a run that meets every word picture of the game stays the same size (a widget's
/// texture keeps its own copy, so only a texture redrawn from a picture let go decodes it
/// again). A sprite that cannot be found or decoded draws as nothing and is logged once.
class SpriteStore {
  public:
    /// The default budget: the main menu's pictures (4 MB) and a game's with its words.
    static constexpr std::size_t kDefaultBudgetBytes = 6u << 20;

    explicit SpriteStore(Resources& resources, std::size_t budgetBytes = kDefaultBudgetBytes)
        : resources_(resources), budget_(budgetBytes) {}

    /// The picture of sprite resource `path` ("Words/Images/apple"), or null.
    SurfacePtr picture(const std::string& path);
    /// Bytes of the decoded pictures held.
    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return pictures_.size(); }

  private:
    struct Entry {
        SurfacePtr picture;
        std::size_t bytes = 0;
        std::list<std::string>::iterator use;  ///< its place in `uses_`
    };
    void trim();

    Resources& resources_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::map<std::string, Entry> pictures_;
    /// Paths by last use, most recent first.
    std::list<std::string> uses_;
};

/// Decodes a PNG or JPEG file into a premultiplied ARGB32 surface; null when it cannot.
SurfacePtr decodePicture(const std::string& file);
/// `picture` as a premultiplied ARGB32 surface of its size; null when it is empty.
SurfacePtr surfaceOf(const Picture& picture);

}  // namespace wordsky
