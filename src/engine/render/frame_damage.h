#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/render/frame_composer.h"

namespace wordsky {

/// A box of whole target pixels, x right and y down, `x1`/`y1` exclusive.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelBox&) const = default;
};

/// Which pixels of a target kept from the last frame must be painted again for this one.
/// Between two frames most layers are the same texture in the same place (a popup over a
/// still page, a logo turning over the sky): only where a layer moved, changed, came or went
/// can a pixel differ, and repainting just there gives the pixels a whole repaint would.
class FrameDamage {
  public:
    /// Records `layers` as the target's new content and returns the boxes that differ from
    /// the last recorded frame: none when nothing changed, the whole target on the first
    /// frame, after `forget`, or when the background or the target's size changed.
    std::vector<PixelBox> update(const std::vector<Layer>& layers, Color background, int width,
                                 int height);
    /// The next frame is painted whole (the target's pixels are no longer the last frame's).
    void forget() { known_ = false; }

    /// Past this many boxes or this share of the target, one whole repaint is cheaper than
    /// clipping to the boxes.
    static constexpr std::size_t kMaxBoxes = 12;
    static constexpr double kWholeShare = 0.6;

  private:
    /// What decides a layer's pixels on the target.
    struct Stamp {
        std::uint64_t texture = 0;  ///< the drawing's version
        float x = 0, y = 0, width = 0, height = 0, angle = 0, alpha = 0;
        bool clipped = false;
        float clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
        PixelBox box;  ///< the pixels it reaches, clipped to its clip and the target
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampOf(const Layer& layer) const;

    std::vector<Stamp> last_;
    Color background_;
    int width_ = 0;
    int height_ = 0;
    bool known_ = false;
};

}  // namespace wordsky
