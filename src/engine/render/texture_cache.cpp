/*
 * Hands back a widget's painted surface while its look compares equal; otherwise it repaints,
 * drops the renderer's copy and takes a new version number in one go, so the three stay in step.
 */
#include "engine/render/texture_cache.h"

namespace wordsky {

CachedTexture& TextureCache::get(const Key& key, Look&& look, WidgetPainter& painter) {
    auto [it, inserted] = entries_.try_emplace(key);
    CachedTexture& entry = it->second;
    entry.lastUsedFrame = frame_;
    if (!inserted && entry.look == look) return entry;
    entry.look = std::move(look);
    entry.painted = painter.paint(entry.look);
    entry.backend.reset();
    entry.version = ++redraws_;
    return entry;
}

void TextureCache::endFrame() {
    // A texture last used in frame 10 goes at the end of frame 131.
    std::erase_if(entries_, [this](const auto& item) {
        return item.second.lastUsedFrame + kKeepFrames < frame_;
    });
    ++frame_;
}

}  // namespace wordsky
