#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/widget_look.h"
#include "engine/render/widget_painter.h"

namespace wordsky {

/// One widget's drawn texture and the look it shows.
struct CachedTexture {
    Look look;
    PaintedSurface painted;
    std::uint64_t lastUsedFrame = 0;
    /// Which drawing the surface holds: different for every drawing a cache makes, so a
    /// renderer can tell unchanged pixels from redrawn ones without comparing them.
    std::uint64_t version = 0;
    /// A renderer's own copy of the pixels (the window keeps an SDL texture here). Dropped
    /// whenever the surface is redrawn, so a copy is never stale.
    mutable std::shared_ptr<void> backend;
};

/// Textures by widget. A texture is redrawn only when its widget's look changes; textures
/// no widget asked for in a while are let go.
class TextureCache {
  public:
    /// Identifies a texture: the component that shows it and which part of it.
    struct Key {
        const void* owner = nullptr;
        int part = 0;
        bool operator==(const Key&) const = default;
    };

    /// Frames a texture may go unused before it is dropped.
    static constexpr std::uint64_t kKeepFrames = 120;

    /// The texture of `key` showing `look`, drawn with `painter` when it is new or its
    /// look changed. The reference stays valid until the next `endFrame`.
    CachedTexture& get(const Key& key, Look&& look, WidgetPainter& painter);
    /// Ends a frame: drops textures unused for `kKeepFrames` frames.
    void endFrame();
    /// Drops every texture (after the pixel scale changed, every one is stale anyway).
    void clear() { entries_.clear(); }

    /// Textures drawn since the cache was made.
    std::uint64_t redrawCount() const { return redraws_; }
    std::size_t size() const { return entries_.size(); }

  private:
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.owner) ^
                   (static_cast<std::size_t>(k.part) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<Key, CachedTexture, KeyHash> entries_;
    std::uint64_t frame_ = 1;
    std::uint64_t redraws_ = 0;
};

}  // namespace wordsky
