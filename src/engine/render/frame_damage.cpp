/*
 * Reduces each layer to a stamp of what decides its pixels and compares the new frame's stamps
 * with those kept from the previous `update`. Stamps that match from the bottom and the top of the
 * order are set aside; the boxes of the rest are pruned, merged if too many, and returned. The
 * kept stamps describe the target only if every returned box is painted before the next call, or
 * `forget` is called.
 */
#include "engine/render/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wordsky {

namespace {

// The cast widens the first factor, so the product is computed in 64 bits.
std::int64_t area(const PixelBox& b) {
    return static_cast<std::int64_t>(b.x1 - b.x0) * (b.y1 - b.y0);
}

bool emptyBox(const PixelBox& b) {
    return b.x1 <= b.x0 || b.y1 <= b.y0;
}

}  // namespace

FrameDamage::Stamp FrameDamage::stampOf(const Layer& layer) const {
    Stamp s;
    s.texture = layer.texture ? layer.texture->version : 0;
    s.x = layer.x;
    s.y = layer.y;
    s.width = layer.width;
    s.height = layer.height;
    s.angle = layer.angle;
    s.alpha = layer.alpha;
    s.clipped = layer.clipped;
    // Clip values of an unclipped layer stay zero, so leftovers in them cannot make two stamps
    // differ.
    if (layer.clipped) {
        s.clipX = layer.clipX;
        s.clipY = layer.clipY;
        s.clipWidth = layer.clipWidth;
        s.clipHeight = layer.clipHeight;
    }
    const TargetBox r = layer.shown(static_cast<float>(width_), static_cast<float>(height_));
    // Outwards to whole pixels: a pixel the layer covers in part is one it changes.
    if (!r.empty()) {
        // A reach from 10.2 to 19.5 becomes 10 to 20. A layer showing nothing keeps the zero box,
        // which `add` drops.
        s.box = {static_cast<int>(std::floor(r.x0)), static_cast<int>(std::floor(r.y0)),
                 static_cast<int>(std::ceil(r.x1)), static_cast<int>(std::ceil(r.y1))};
    }
    return s;
}

std::vector<PixelBox> FrameDamage::update(const std::vector<Layer>& layers, Color background,
                                          int width, int height) {
    const PixelBox whole{0, 0, width, height};
    const bool sameTarget =
        known_ && background == background_ && width == width_ && height == height_;
    // Set before the stamps are made, since `stampOf` cuts boxes to this size.
    width_ = width;
    height_ = height;
    background_ = background;
    std::vector<Stamp> stamps;
    stamps.reserve(layers.size());
    for (const Layer& layer : layers) stamps.push_back(stampOf(layer));
    const std::vector<Stamp> last = std::exchange(last_, std::move(stamps));
    const std::vector<Stamp>& now = last_;
    known_ = true;
    if (!sameTarget) return {whole};

    // Layers the same at both ends keep their order, so outside the boxes of the layers
    // between them every pixel is made of the same layers as before.
    std::size_t prefix = 0;
    while (prefix < last.size() && prefix < now.size() && last[prefix] == now[prefix]) ++prefix;
    std::size_t suffix = 0;
    // Bounded by what the prefix left, so no layer is matched twice: from A A to A, the prefix
    // takes one and the suffix none, leaving the second old A as damage.
    while (suffix < last.size() - prefix && suffix < now.size() - prefix &&
           last[last.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    const std::size_t lastEnd = last.size() - suffix;
    const std::size_t nowEnd = now.size() - suffix;

    std::vector<PixelBox> boxes;
    auto add = [&boxes](const PixelBox& b) {
        if (!emptyBox(b)) boxes.push_back(b);
    };
    if (lastEnd - prefix == nowEnd - prefix) {
        // As many layers as before: those still in their place in the order are unchanged.
        for (std::size_t i = prefix; i < nowEnd; ++i) {
            if (last[i] == now[i]) continue;
            // The old box uncovers what lay beneath, the new one shows the layer.
            add(last[i].box);
            add(now[i].box);
        }
    } else {
        for (std::size_t i = prefix; i < lastEnd; ++i) add(last[i].box);
        for (std::size_t i = prefix; i < nowEnd; ++i) add(now[i].box);
    }
    if (boxes.empty()) return {};

    // A box inside another adds nothing.
    std::sort(boxes.begin(), boxes.end(),
              [](const PixelBox& a, const PixelBox& b) { return area(a) > area(b); });
    // Largest first, so a container is kept before what it holds; of equal boxes one stays.
    std::vector<PixelBox> kept;
    for (const PixelBox& b : boxes) {
        const bool inside = std::any_of(kept.begin(), kept.end(), [&b](const PixelBox& k) {
            return k.x0 <= b.x0 && k.y0 <= b.y0 && k.x1 >= b.x1 && k.y1 >= b.y1;
        });
        if (!inside) kept.push_back(b);
    }
    if (kept.size() > kMaxBoxes) {
        PixelBox all = kept.front();
        for (const PixelBox& b : kept) {
            all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
                   std::max(all.y1, b.y1)};
        }
        kept = {all};
    }
    // Overlaps count twice, so the sum can reach the share early, which only costs a larger
    // repaint.
    std::int64_t covered = 0;
    for (const PixelBox& b : kept) covered += area(b);
    if (static_cast<double>(covered) >= kWholeShare * static_cast<double>(area(whole)))
        return {whole};
    return kept;
}

}  // namespace wordsky
