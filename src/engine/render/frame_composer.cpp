/*
 * Turns the world's current state into an ordered list of textured layers: world sprites first,
 * then UI nodes in draw-list order, then open dropdown lists on top. Each UI node gets a placement
 * (unscaled layout, scaled screen rectangle, clip, alpha and rotation), and its visible components
 * become looks for which the cache supplies textures. A UI look is sized from the layout and its
 * layer from the screen rectangle, so a scale animation does not change the look's size. Node
 * geometry is kept for the frame, letting children build on their parent's.
 */
#include "engine/render/frame_composer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/camera.h"
#include "engine/node.h"
#include "engine/render/rich_text_markup.h"
#include "engine/render/theme.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"

namespace wordsky {
namespace {

constexpr float kScreenW = Canvas::kReferenceResolution.x;
constexpr float kScreenH = Canvas::kReferenceResolution.y;
constexpr int kMaxTextureSide = 4096;

// Alpha is kept out of the look and applied to the layer instead, so fading a widget leaves its
// look unchanged.
Color opaque(Color c) {
    return {c.r, c.g, c.b, 1.0f};
}
Color shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// The result stays within 1 to kMaxTextureSide: 100.4 units at scale 1.5 make 151 pixels, and a
// size that rounds to 0 still gets one pixel.
int pixels(float units, float scale) {
    return std::clamp(static_cast<int>(std::lround(units * scale)), 1, kMaxTextureSide);
}

// The rect a node would have if no scale applied anywhere: the size its texture is drawn
// at, so that scale animations stretch a texture instead of redrawing it every frame.
Rect layoutRect(const Node& node) {
    static const Rect kScreen{0.0f, 0.0f, kScreenW, kScreenH};
    // A canvas with no canvas above it fills the screen whatever its own rectangle says; a nested
    // one is resolved like any other node.
    if (node.getComponent<Canvas>() && !(node.parent() && ui::canvasOf(*node.parent())))
        return kScreen;
    const Node* parent = node.parent();
    // Recurses up the tree until the parent lies outside any canvas, where the screen stands in as
    // the parent rectangle.
    const Rect parentRect = (parent && ui::canvasOf(*parent)) ? layoutRect(*parent) : kScreen;
    return node.rect.resolve(parentRect);
}

// Turns counter-clockwise where y points up: (1, 0) about the origin by 90 degrees gives (0, 1).
Vec2 rotateAbout(Vec2 p, Vec2 pivot, float degrees) {
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    const Vec2 d = p - pivot;
    return {pivot.x + d.x * c - d.y * s, pivot.y + d.x * s + d.y * c};
}

// The minimum applies in layout units, before the conversion to pixels. Using the layout height
// keeps the text size steady while the node's scale is animated.
float controlTextSize(const Rect& layout, float scale) {
    return std::max(theme::kMinTextSize, layout.height * theme::kControlTextShare) * scale;
}

// The Button on a node tints that node's Image, as a phone toolkit's target graphic.
const Button* buttonOf(const Node& node) {
    return node.getComponent<Button>();
}

// A sprite with the transform accumulated from its ancestors. The pointer is borrowed from the
// node and used only while the frame is composed.
struct WorldSprite {
    const SpriteRenderer* sprite;
    Vec2 position;  ///< world units
    Vec2 scale{1.0f, 1.0f};
    float rotation = 0.0f;
};

// Walks the tree depth first, handing each child its parent's accumulated transform. A destroyed
// or inactive node, or one with a Canvas, ends the walk for its whole subtree.
void collectWorldSprites(const Node& node, Vec2 position, Vec2 scale, float rotation,
                         std::vector<WorldSprite>& out) {
    if (node.isDestroyed() || !node.activeSelf() || node.getComponent<Canvas>()) return;
    // The offset follows the parent's scale and rotation; the node's own apply only to its sprites
    // and children. Under a parent at (10, 0) with scale 2 and rotation 90, an offset of (1, 0)
    // becomes (2, 0), then (0, 2), and lands at (10, 2).
    const Vec2 local =
        rotateAbout({node.position.x * scale.x, node.position.y * scale.y}, {}, rotation);
    const Vec2 p = position + local;
    const Vec2 s{scale.x * node.scale.x, scale.y * node.scale.y};
    const float r = rotation + node.rotationZ;
    for (const auto& c : node.components()) {
        auto* sr = dynamic_cast<const SpriteRenderer*>(c.get());
        if (sr && sr->enabled() && !sr->sprite().empty()) out.push_back({sr, p, s, r});
    }
    for (const auto& child : node.children()) collectWorldSprites(*child, p, s, r, out);
}

}  // namespace

// True when texture pixels fall one to one on target pixels: no rotation, equal size and a
// whole-number origin. reach() then needs no margin for filtering.
bool Layer::exact() const {
    if (!texture || angle != 0.0f) return false;
    return width == static_cast<float>(texture->look.width) &&
           height == static_cast<float>(texture->look.height) && x == std::floor(x) &&
           y == std::floor(y);
}

// Intersects the layer's reach with the target and, if set, the clip. Where they do not overlap,
// an end comes out at or before its start.
TargetBox Layer::shown(float targetW, float targetH) const {
    TargetBox r = reach();
    float x0 = 0.0f, y0 = 0.0f, x1 = targetW, y1 = targetH;
    if (clipped) {
        x0 = std::max(x0, clipX);
        y0 = std::max(y0, clipY);
        x1 = std::min(x1, clipX + clipWidth);
        y1 = std::min(y1, clipY + clipHeight);
    }
    return {std::max(r.x0, x0), std::max(r.y0, y0), std::min(r.x1, x1), std::min(r.y1, y1)};
}

TargetBox Layer::reach() const {
    if (!texture || !texture->painted.surface) return {};
    const PaintedSurface& painted = texture->painted;
    // The stretch from texture to target pixels, which also scales the painted margin. A texture
    // 100 wide shown at 200 with a margin of 4 reaches 100 + 8 + 1 = 109 from its centre when
    // filtered.
    const float sx = width / std::max(1, texture->look.width);
    const float sy = height / std::max(1, texture->look.height);
    // Half the extent of the texture with its margin, turned by the layer's angle; a
    // filtered layer may bleed into the pixel beyond its edge.
    const float bleed = exact() ? 0.0f : 1.0f;
    const float hw = width / 2 + painted.padX * std::abs(sx) + bleed;
    const float hh = height / 2 + painted.padY * std::abs(sy) + bleed;
    const float r = angle * std::numbers::pi_v<float> / 180.0f;
    const float c = std::abs(std::cos(r)), sn = std::abs(std::sin(r));
    // Half extents of the upright box around the turned rectangle: 50 by 10 turned by 90 degrees
    // becomes 10 by 50.
    const float ex = hw * c + hh * sn, ey = hw * sn + hh * c;
    const float cx = x + width / 2, cy = y + height / 2;
    return {cx - ex, cy - ey, cx + ex, cy + ey};
}

FrameComposer::FrameComposer(Resources& resources) : painter_(resources) {}

// The returned reference is to a member that the next call clears and refills.
const std::vector<Layer>& FrameComposer::compose(World& world, float pixelsPerUnit) {
    // Looks carry sizes in pixels, so a new scale discards the textures made for the old one.
    if (pixelsPerUnit != scale_) {
        cache_.clear();
        scale_ = pixelsPerUnit;
    }
    layers_.clear();
    overlays_.clear();
    // Geometry is indexed by node address and reflects this frame's layout, so none may carry over
    // to the next frame.
    geometry_.clear();
    geometryIndex_.clear();
    const Camera* camera = Camera::main(world);
    background_ = camera ? camera->background() : theme::kSky;
    addWorldSprites(world);
    for (Node* node : ui::drawList(world)) addUiNode(*node);
    // Open lists wait until all UI nodes are in, so that they also cover widgets that come later
    // in the draw list.
    for (auto& overlay : overlays_)
        addLayer(overlay.key, std::move(overlay.look), overlay.place, overlay.alpha);
    cache_.endFrame();
    return layers_;
}

void FrameComposer::addWorldSprites(World& world) {
    Camera* camera = Camera::main(world);
    // The orthographic size is a divisor further down, so zero must not pass.
    if (!camera || camera->orthographicSize() <= 0) return;
    std::vector<WorldSprite> sprites;
    for (Node* root : {&world.sceneRoot(), &world.persistentRoot()}) {
        for (const auto& child : root->children())
            collectWorldSprites(*child, {}, {1.0f, 1.0f}, 0.0f, sprites);
    }
    // Stability keeps tree order among sprites of equal sorting order, with the scene's before the
    // persistent ones.
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const WorldSprite& a, const WorldSprite& b) {
                         return a.sprite->sortingOrder() < b.sprite->sortingOrder();
                     });
    // The view is twice the orthographic size high: a size of 5 spreads the screen height over 10
    // world units.
    const float unitsPerWorld = kScreenH / (2.0f * camera->orthographicSize());
    for (const auto& ws : sprites) {
        Vec2 size = ws.sprite->size();
        auto info = world.resources().sprite(ws.sprite->sprite());
        const float aspect =
            (info && info->height > 0) ? static_cast<float>(info->width) / info->height : 1.0f;
        // A side that is not positive follows from the other by the image's aspect: with aspect 2,
        // {0, 3} becomes {6, 3}. With neither side given, the sprite is one unit high.
        if (size.x <= 0 && size.y <= 0)
            size = {aspect, 1.0f};
        else if (size.x <= 0)
            size.x = size.y * aspect;
        else if (size.y <= 0)
            size.y = size.x / aspect;
        const float w = std::abs(size.x * ws.scale.x) * unitsPerWorld;
        const float h = std::abs(size.y * ws.scale.y) * unitsPerWorld;
        if (w <= 0 || h <= 0) continue;
        Placement p;
        p.center = camera->worldToScreen(ws.position);
        // Layout and screen are the same here, so unlike a UI node, a world sprite's scale does
        // change its texture size.
        p.layout = p.screen = {p.center.x - w / 2, p.center.y - h / 2, w, h};
        p.clip = {0, 0, kScreenW, kScreenH};
        p.angle = ws.rotation;
        const Color tint = ws.sprite->color();
        Look look{WorldSpriteLook{ws.sprite->sprite(), opaque(tint)}, pixels(w, scale_),
                  pixels(h, scale_)};
        addLayer({ws.sprite, 0}, std::move(look), p, tint.a);
    }
}

// Computes a node's geometry once per frame and returns its index. With a parent already placed it
// builds on that record; otherwise it walks up the ancestors. Indices link the records because
// references would break when the vector grows.
int FrameComposer::geometryOf(const Node& node) {
    if (auto it = geometryIndex_.find(&node); it != geometryIndex_.end()) return it->second;
    Geometry g;
    const Node* parent = node.parent();
    const auto known = parent ? geometryIndex_.find(parent) : geometryIndex_.end();
    if (known != geometryIndex_.end()) {
        // The parent is inside a canvas (it was drawn), so this node's rects follow from its.
        const Geometry& p = geometry_[known->second];
        // The layout ignores scale, while the screen rectangle applies this node's scale on top of
        // what the parent's already contains.
        g.layout = node.rect.resolve(p.layout);
        g.screen = ui::scaledRect(node, node.rect.resolve(p.screen));
        // The nearest clipping ancestor: the parent if it clips, else the one it inherited. A
        // node's own clipping affects its descendants, not itself.
        g.clipper = p.clips ? known->second : p.clipper;
        g.rotatingAbove = p.rotating;
        g.outer = p.outer;
    } else {
        g.layout = layoutRect(node);
        g.screen = ui::screenRect(node);
        // These ancestors have no geometry record, so their clips and turns are gathered here,
        // nearest first. Descendants reach them through `outer`.
        for (const Node* n = parent; n; n = n->parent()) {
            if (ui::clips(*n)) g.outerClips.push_back(ui::screenRect(*n));
            if (n->rotationZ == 0.0f || !ui::canvasOf(*n)) continue;
            const Rect r = ui::screenRect(*n);
            g.outerTurns.push_back(
                {{r.x + n->rect.pivot.x * r.width, r.y + n->rect.pivot.y * r.height},
                 n->rotationZ});
        }
    }
    g.clips = ui::clips(node);
    g.rotation = node.rotationZ;
    // The pivot lies in the screen rectangle before any rotation; place() applies the turns
    // afterwards.
    g.pivot = {g.screen.x + node.rect.pivot.x * g.screen.width,
               g.screen.y + node.rect.pivot.y * g.screen.height};
    const int index = static_cast<int>(geometry_.size());
    // A node without a placed parent heads its own chain.
    if (known == geometryIndex_.end()) g.outer = index;
    // Every node placed is one the draw list found inside a canvas: its rotation applies.
    g.rotating = g.rotation != 0.0f ? index : g.rotatingAbove;
    geometry_.push_back(std::move(g));
    geometryIndex_.emplace(&node, index);
    return index;
}

FrameComposer::Placement FrameComposer::place(const Node& node) {
    const int index = geometryOf(node);
    // References into the vector hold from here on, since nothing is added before place() returns.
    const Geometry& g = geometry_[index];
    const Geometry* outer = g.outer >= 0 ? &geometry_[g.outer] : nullptr;
    Placement p;
    p.layout = g.layout;
    p.screen = g.screen;
    // Nearest clipper first, then those above the first node placed on the way up.
    p.clip = ui::kScreenRect;
    for (int c = g.clipper; c >= 0; c = geometry_[c].clipper)
        p.clip = ui::intersect(p.clip, geometry_[c].screen);
    if (outer)
        for (const Rect& r : outer->outerClips) p.clip = ui::intersect(p.clip, r);
    p.alpha = ui::effectiveAlpha(node);
    p.center = p.screen.center();
    // Turns run from the node outwards, because each pivot is given as if nothing above it were
    // turned. Only the centre moves; the layer turns about it by the summed angle, so 30 degrees
    // inside a parent at 60 gives 90.
    for (int r = g.rotating; r >= 0; r = geometry_[r].rotatingAbove) {
        const Geometry& turn = geometry_[r];
        p.center = rotateAbout(p.center, turn.pivot, turn.rotation);
        p.angle += turn.rotation;
    }
    // The turns above the head of the chain lie further out, so they come last.
    if (outer)
        for (const auto& [pivot, degrees] : outer->outerTurns) {
            p.center = rotateAbout(p.center, pivot, degrees);
            p.angle += degrees;
        }
    return p;
}

void FrameComposer::addUiNode(Node& node) {
    if (node.components().empty()) {
        geometryOf(node);  // its children are placed from it
        return;
    }
    const Placement p = place(node);
    // place() has already recorded the geometry, so children can build on it even when this node
    // draws nothing.
    if (p.alpha <= 0.0f || p.screen.width <= 0 || p.screen.height <= 0) return;
    const int w = pixels(p.layout.width, scale_);
    const int h = pixels(p.layout.height, scale_);
    const bool hasImage = node.getComponent<Image>() != nullptr;
    for (const auto& component : node.components()) {
        const Component* c = component.get();
        if (!c->enabled()) continue;
        if (auto* image = dynamic_cast<const Image*>(c)) {
            const Button* button = buttonOf(node);
            Color tint = opaque(image->color());
            float alpha = image->color().a;
            bool greyed = image->greyscale();
            // Being disabled takes precedence over being pressed: the image is greyed and faded
            // but not shaded.
            if (button && !button->interactable()) {
                greyed = true;
                alpha *= theme::kDisabledAlpha;
            } else if (button && button->pressed()) {
                tint = shade(tint, theme::kPressedShade);
            }
            // Rounded panels float; a partly filled one is a gauge and sits flat.
            const bool panel = image->sprite().empty() && !image->picture() &&
                               image->cornerRadius() > 0 &&
                               image->fillMethod() == Image::FillMethod::None;
            ImageLook look{image->sprite(),
                           image->picture(),
                           tint,
                           image->fillMethod(),
                           image->fillAmount(),
                           image->cornerRadius() * scale_,
                           image->preserveAspect(),
                           panel,
                           greyed};
            // The key pairs the component with a part number; a dropdown's open list uses 1, so
            // its texture is kept apart from the closed control's.
            addLayer({c, 0}, Look{std::move(look), w, h}, p, alpha);
        } else if (auto* text = dynamic_cast<const Text*>(c)) {
            if (text->text().empty()) continue;
            TextLook look;
            look.markup =
                text->rich() ? richTextMarkup(text->text(), scale_) : plainTextMarkup(text->text());
            look.families = painter_.fonts().families(text->font());
            look.size = text->fontSize() * scale_;
            // The minimum never exceeds the text's own size, so text set smaller than kMinTextSize
            // is not enlarged by it.
            look.minSize = std::min(text->fontSize(), theme::kMinTextSize) * scale_;
            look.bold = text->bold();
            look.autoSize = text->autoSize();
            look.align = text->align();
            look.valign = text->verticalAlign();
            look.color = opaque(text->color());
            addLayer({c, 0}, Look{std::move(look), w, h}, p, text->color().a);
        } else if (auto* toggle = dynamic_cast<const Toggle*>(c)) {
            addLayer({c, 0}, Look{ToggleLook{toggle->isOn()}, w, h}, p,
                     toggle->interactable() ? 1.0f : theme::kDisabledAlpha);
        } else if (auto* slider = dynamic_cast<const Slider*>(c)) {
            addLayer({c, 0}, Look{SliderLook{slider->normalizedValue()}, w, h}, p, 1.0f);
        } else if (auto* field = dynamic_cast<const InputField*>(c)) {
            FieldLook look;
            look.placeholder = field->text().empty();
            look.text = look.placeholder ? field->placeholder() : field->text();
            look.focused = field->focused();
            if (look.focused) {
                const double t = field->world().clock().unscaledTime();
                // The caret shows in even blink periods and hides in odd ones, so the look changes
                // only when it flips.
                look.caret =
                    static_cast<long long>(std::floor(t / theme::kCaretBlinkSeconds)) % 2 == 0;
            }
            // The field draws its own box only if the node has no Image; even a disabled Image
            // counts as one.
            look.box = !hasImage;
            look.families = painter_.fonts().families(theme::kControlFont);
            look.textSize = controlTextSize(p.layout, scale_);
            addLayer({c, 0}, Look{std::move(look), w, h}, p,
                     field->interactable() ? 1.0f : theme::kDisabledAlpha);
        } else if (auto* dropdown = dynamic_cast<const Dropdown*>(c)) {
            DropdownLook look;
            const auto& options = dropdown->options();
            const int value = dropdown->value();
            // A value outside the options leaves the label empty.
            if (value >= 0 && value < static_cast<int>(options.size())) look.label = options[value];
            look.expanded = dropdown->expanded();
            look.box = !hasImage;
            look.families = painter_.fonts().families(theme::kControlFont);
            look.textSize = controlTextSize(p.layout, scale_);
            const float controlAlpha = dropdown->interactable() ? 1.0f : theme::kDisabledAlpha;
            // The look is copied rather than moved, since the open list takes its families and
            // text size from it below.
            addLayer({c, 0}, Look{look, w, h}, p, controlAlpha);
            if (!dropdown->expanded() || options.empty()) continue;
            // The open list lies where the control's click handling looks for the chosen row.
            const float row = dropdown->rowHeight();
            const Rect open = dropdown->openListRect();
            const float dy = open.y - p.screen.y;
            Placement list = p;
            // The layout takes the list's vertical offset and height from the screen rectangle but
            // keeps the unscaled width for the texture.
            list.layout = {p.layout.x, p.layout.y + dy, p.layout.width, open.height};
            list.screen = {p.screen.x, open.y, p.screen.width, open.height};
            // The list uses the whole screen as its clip, so a clipping ancestor does not cut it
            // off. It is also drawn upright, whatever the control's rotation.
            list.clip = {0, 0, kScreenW, kScreenH};
            list.center = list.screen.center();
            list.angle = 0.0f;
            DropdownListLook listLook{options, value, row * scale_, look.families, look.textSize};
            overlays_.push_back({{c, 1},
                                 Look{std::move(listLook), pixels(list.layout.width, scale_),
                                      pixels(list.layout.height, scale_)},
                                 list,
                                 controlAlpha});
        }
    }
}

void FrameComposer::addLayer(const TextureCache::Key& key, Look&& look, const Placement& p,
                             float alpha) {
    alpha *= p.alpha;
    // A fully transparent layer returns before asking the cache for a texture.
    if (alpha <= 0.0f) return;
    const float s = scale_;
    Layer layer;
    layer.texture = &cache_.get(key, std::move(look), painter_);
    layer.width = p.screen.width * s;
    layer.height = p.screen.height * s;
    layer.x = p.center.x * s - layer.width / 2;
    // UI y grows upwards and target y downwards. A centre 100 units below the top at scale 2 lies
    // at pixel 200, so a layer 60 high starts at 170.
    layer.y = (kScreenH - p.center.y) * s - layer.height / 2;
    // Widgets at rest land on whole pixels with their texture's own size.
    const auto tw = static_cast<float>(layer.texture->look.width);
    const auto th = static_cast<float>(layer.texture->look.height);
    // Differences under one pixel come from rounding the texture size. A layer 150.6 wide with a
    // texture of 151 takes 151 and a whole-number origin, which makes exact() true.
    if (p.angle == 0.0f && std::abs(layer.width - tw) < 1.0f &&
        std::abs(layer.height - th) < 1.0f) {
        layer.width = tw;
        layer.height = th;
        layer.x = std::round(p.center.x * s - tw / 2);
        layer.y = std::round((kScreenH - p.center.y) * s - th / 2);
    }
    // Flipping the y axis reverses the sense of rotation, hence the sign.
    layer.angle = -p.angle;
    layer.alpha = std::min(1.0f, alpha);
    const Rect& c = p.clip;
    if (c.x > 0 || c.y > 0 || c.width < kScreenW || c.height < kScreenH) {
        layer.clipped = true;
        layer.clipX = c.x * s;
        // The clip's upper edge, c.y + c.height in UI units, becomes its first row in the target.
        layer.clipY = (kScreenH - c.y - c.height) * s;
        layer.clipWidth = c.width * s;
        layer.clipHeight = c.height * s;
    }
    // Whatever lies outside its clip and the frame (the pages of a pager beside the one shown,
    // list rows scrolled away) costs nothing to composite. The texture stays cached (asked for
    // above), so a widget scrolled back in is not redrawn.
    if (layer.shown(kScreenW * s, kScreenH * s).empty()) return;
    layers_.push_back(layer);
}

}  // namespace wordsky
