#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/render/texture_cache.h"
#include "engine/render/widget_painter.h"

namespace wordsky {

class World;
class Node;
class Resources;

/// A box of target pixels: x right and y down from the top left, `x1`/`y1` exclusive.
struct TargetBox {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

/// One texture placed on the target. Target pixels have their origin at the top left of
/// the canvas and y down; the canvas (1080 x 1920 screen units) covers
/// `1080 * pixelsPerUnit` x `1920 * pixelsPerUnit` pixels.
struct Layer {
    const CachedTexture* texture = nullptr;
    float x = 0.0f;      ///< left edge of the widget's rect before rotation, pixels
    float y = 0.0f;      ///< top edge
    float width = 0.0f;  ///< the rect's size on the target; the texture is stretched to it
    float height = 0.0f;
    float angle = 0.0f;  ///< degrees, clockwise on the target, about the rect's centre
    float alpha = 1.0f;
    bool clipped = false;
    float clipX = 0.0f, clipY = 0.0f, clipWidth = 0.0f, clipHeight = 0.0f;  ///< pixels

    /// True when the texture lands pixel for pixel (no stretch, no rotation, whole pixels),
    /// which both renderers copy without filtering.
    bool exact() const;
    /// The target pixels any of the layer's pixels can touch, its texture's margin and a
    /// filter's bleed included, before its clip; empty without a drawn texture.
    TargetBox reach() const;
    /// `reach` inside the layer's clip and a target of `width` x `height` pixels.
    TargetBox shown(float width, float height) const;
};

/// Turns a world into the layers of one frame, shared by the headless and the window
/// renderer: the camera's background, the world's sprites through the main camera (by
/// sorting order), then every UI element in drawing order, then the open dropdown lists on
/// top of everything. Textures come from a cache and are redrawn only when a widget's look
/// changes; moving, scaling, rotating or fading a widget only recomposites it.
class FrameComposer {
  public:
    explicit FrameComposer(Resources& resources);

    /// Lays out a frame for a target of `pixelsPerUnit` pixels per screen unit (> 0).
    const std::vector<Layer>& compose(World& world, float pixelsPerUnit);
    /// The colour behind everything in the last composed frame.
    Color background() const { return background_; }
    const std::vector<Layer>& layers() const { return layers_; }

    /// Textures drawn since this composer was made; a frame where nothing changed adds 0.
    std::uint64_t redrawCount() const { return cache_.redrawCount(); }
    std::size_t cachedTextures() const { return cache_.size(); }
    WidgetPainter& painter() { return painter_; }

  private:
    struct Placement {
        Rect layout;  ///< the rect before any scale, screen units
        Rect screen;  ///< the rect as drawn, screen units
        Rect clip;
        float angle = 0.0f;  ///< degrees, counter-clockwise
        Vec2 center;         ///< the rect's centre after rotations, screen units
        float alpha = 1.0f;
    };

    /// Where a UI node of this frame lies, kept so that its children are placed from it
    /// instead of walking up to the canvas again for every node.
    struct Geometry {
        Rect layout;
        Rect screen;
        int clipper = -1;        ///< the nearest ancestor that clips (a scroll view, a pager)
        int rotating = -1;       ///< the nearest rotated node, itself included
        int rotatingAbove = -1;  ///< the nearest rotated ancestor
        /// For a node placed without its parent: what clips and turns it above, nearest first.
        std::vector<Rect> outerClips;
        std::vector<std::pair<Vec2, float>> outerTurns;  ///< pivot and degrees
        int outer = -1;  ///< the node (of this frame) whose outer lists apply
        bool clips = false;
        float rotation = 0.0f;
        Vec2 pivot;
    };

    void addWorldSprites(World& world);
    void addUiNode(Node& node);
    void addLayer(const TextureCache::Key& key, Look&& look, const Placement& place, float alpha);
    Placement place(const Node& node);
    /// The index of `node`'s geometry in `geometry_`, computed from its parent's when the
    /// parent was placed in this frame.
    int geometryOf(const Node& node);

    WidgetPainter painter_;
    TextureCache cache_;
    std::vector<Layer> layers_;
    struct Overlay {
        TextureCache::Key key;
        Look look;
        Placement place;
        float alpha;
    };
    std::vector<Overlay> overlays_;
    std::vector<Geometry> geometry_;
    std::unordered_map<const Node*, int> geometryIndex_;
    float scale_ = 0.5f;
    Color background_;
};

}  // namespace wordsky
