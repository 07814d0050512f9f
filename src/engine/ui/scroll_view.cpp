/*
 * Moves UI content under a pointer drag, either freely with inertia or page by page with a snap at
 * the end. ScrollView shifts the anchored position of one content child on a drag or inertia step,
 * then clampContent measures screen rectangles and pushes the content back over the viewport.
 * Pager keeps a single offset_ that dragging, selection and easing all write, and layoutPages
 * turns it into page positions. In both, lateUpdate carries the motion on only while dragging_ is
 * false, so a begun drag has to be ended.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"

namespace wordsky {

// ---- ScrollView ----

void ScrollView::configure(Properties& p, const std::vector<TemplateElement>&) {
    horizontal_ = p.boolean("horizontal", horizontal_);
    vertical_ = p.boolean("vertical", vertical_);
    inertia_ = p.boolean("inertia", inertia_);
    decelerationRate_ = p.number("decelerationRate", decelerationRate_);
    contentName_ = p.string("content", contentName_);
}

Node* ScrollView::content() const {
    return node().child(contentName_);
}

Vec2 ScrollView::scrollRange() const {
    Node* c = content();
    if (!c) return {};
    const Rect view = ui::screenRect(node());
    const Rect r = ui::screenRect(*c);
    return {std::max(0.0f, r.width - view.width), std::max(0.0f, r.height - view.height)};
}

void ScrollView::clampContent() {
    Node* c = content();
    if (!c) return;
    const Rect view = ui::screenRect(node());
    const Rect r = ui::screenRect(*c);
    Vec2 shift;
    // Content is kept covering the viewport from the top left.
    if (vertical_) {
        // Y grows upward, so the top edge is y plus height. With a view from 0 to 400 and content
        // 1000 high, y = -700 puts the top at 300 and shifts it up by 100, while y = 50 leaves a
        // gap below and shifts it down by 50. Content shorter than the view is pinned to the top.
        const float top = r.y + r.height;
        const float viewTop = view.y + view.height;
        if (r.height <= view.height || top < viewTop)
            shift.y = viewTop - top;
        else if (r.y > view.y)
            shift.y = view.y - r.y;
    }
    if (horizontal_) {
        if (r.width <= view.width || r.x > view.x)
            shift.x = view.x - r.x;
        else if (r.x + r.width < view.x + view.width)
            shift.x = view.x + view.width - (r.x + r.width);
    }
    c->rect.anchoredPosition = c->rect.anchoredPosition + shift;
}

void ScrollView::onInitializePotentialDrag(const PointerEvent&) {
    // A press stops a running glide at once, even if it never grows into a drag.
    velocity_ = {};
}

void ScrollView::onBeginDrag(const PointerEvent& e) {
    dragging_ = true;
    lastDragPosition_ = e.position;
}

void ScrollView::onDrag(const PointerEvent& e) {
    Node* c = content();
    if (!c) return;
    Vec2 d = e.position - lastDragPosition_;
    lastDragPosition_ = e.position;
    if (!horizontal_) d.x = 0;
    if (!vertical_) d.y = 0;
    c->rect.anchoredPosition = c->rect.anchoredPosition + d;
    clampContent();
    // The floor of one millisecond keeps the division finite when no time has passed. d is the
    // movement before clamping, so a drag against an edge still yields a velocity, which
    // lateUpdate drops when its own clamp moves the content back.
    const double dt = std::max(1e-3, world().clock().unscaledDeltaTime());
    velocity_ = d * static_cast<float>(1.0 / dt);
    onValueChanged_.invoke(c->rect.anchoredPosition);
}

void ScrollView::onEndDrag(const PointerEvent&) {
    dragging_ = false;
}

void ScrollView::lateUpdate() {
    if (dragging_ || !inertia_) return;
    if (std::abs(velocity_.x) < 1.0f && std::abs(velocity_.y) < 1.0f) return;
    Node* c = content();
    if (!c) return;
    const float dt = static_cast<float>(world().clock().unscaledDeltaTime());
    c->rect.anchoredPosition = c->rect.anchoredPosition + velocity_ * dt;
    // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a speed of 1000
    // falls to about 367 after half a second and 135 after a full one.
    velocity_ = velocity_ * std::pow(decelerationRate_, dt);
    // Taken after the step, so a difference after clampContent means an edge was hit and the glide
    // ends.
    const Vec2 before = c->rect.anchoredPosition;
    clampContent();
    if (!(before == c->rect.anchoredPosition)) velocity_ = {};
    onValueChanged_.invoke(c->rect.anchoredPosition);
}

float ScrollView::normalizedPosition() const {
    Node* c = content();
    if (!c) return 0.0f;
    const Rect view = ui::screenRect(node());
    const Rect r = ui::screenRect(*c);
    const Vec2 range = scrollRange();
    // Scrolling down lifts the content top above the view top, so the distance is negative and
    // dividing by -range.y makes it positive. The vertical axis decides when both are enabled.
    if (vertical_)
        return range.y <= 0
                   ? 0.0f
                   : std::clamp(((view.y + view.height) - (r.y + r.height)) / -range.y, 0.0f, 1.0f);
    return range.x <= 0 ? 0.0f : std::clamp((view.x - r.x) / range.x, 0.0f, 1.0f);
}

void ScrollView::setNormalizedPosition(float value) {
    Node* c = content();
    if (!c) return;
    // normalizedPosition cuts its result to 0..1, so the content must be inside its limits before
    // the relative step below is worked out from it.
    clampContent();
    const Vec2 range = scrollRange();
    const float current = normalizedPosition();
    const float t = std::clamp(value, 0.0f, 1.0f) - current;
    // Going from 0.25 to 0.75 with a range of 600 moves the content up by 300, or left by 300 on
    // the horizontal axis, hence the opposite signs.
    if (vertical_)
        c->rect.anchoredPosition.y += t * range.y;
    else
        c->rect.anchoredPosition.x -= t * range.x;
    velocity_ = {};
}

// ---- Pager ----

void Pager::configure(Properties& p, const std::vector<TemplateElement>&) {
    current_ = p.integer("page", current_);
}

Node* Pager::content() const {
    return node().child("Content");
}

int Pager::pageCount() const {
    Node* c = content();
    if (!c) return 0;
    int count = 0;
    for (std::size_t i = 0; i < c->childCount(); ++i) count += c->childAt(i)->activeSelf() ? 1 : 0;
    return count;
}

float Pager::pageWidth() const {
    return ui::screenRect(node()).width;
}

void Pager::start() {
    // The configured page is first checked against the real pages here. The offset is set
    // directly, so the first page appears without animation and without a signal.
    current_ = std::clamp(current_, 0, std::max(0, pageCount() - 1));
    offset_ = target_ = -current_ * pageWidth();
    layoutPages();
}

void Pager::layoutPages() {
    Node* c = content();
    if (!c) return;
    const float w = pageWidth();
    int index = 0;
    for (std::size_t i = 0; i < c->childCount(); ++i) {
        Node* page = c->childAt(i);
        // Hidden children take no index, so the pages after them close the gap.
        if (!page->activeSelf()) continue;
        page->rect.anchorMin = {0.0f, 0.0f};
        page->rect.anchorMax = {1.0f, 1.0f};
        page->rect.sizeDelta = {0.0f, 0.0f};
        page->rect.anchoredPosition = {static_cast<float>(index++) * w + offset_, 0.0f};
    }
}

void Pager::setPageCount(int count) {
    Node* c = content();
    if (!c) return;
    for (std::size_t i = 0; i < c->childCount(); ++i)
        c->childAt(i)->setActive(static_cast<int>(i) < count);
    // With no pages left, select clamps -1 to page 0. The layout is repeated below because the set
    // of active children may have changed without a new selection.
    if (current_ >= pageCount()) select(pageCount() - 1, true);
    layoutPages();
}

void Pager::select(int page, bool instant) {
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    const bool changed = page != current_;
    current_ = page;
    target_ = -page * pageWidth();
    if (instant) {
        offset_ = target_;
        layoutPages();
    }
    if (changed) onPageSelected_.invoke(page);
}

void Pager::onBeginDrag(const PointerEvent& e) {
    dragging_ = true;
    // Measured from the press, not from where the drag was recognised, so the threshold distance
    // counts as movement too.
    dragStart_ = e.pressPosition;
    dragStartOffset_ = offset_;
    dragStartTime_ = world().clock().unscaledTime();
}

void Pager::onDrag(const PointerEvent& e) {
    const float maxOffset = 0.0f;
    const float minOffset = -(std::max(1, pageCount()) - 1) * pageWidth();
    // Lets the pages be pulled 100 units past either end. Three pages of width 300 allow offsets
    // from -700 to 100.
    offset_ = std::clamp(dragStartOffset_ + (e.position.x - dragStart_.x), minOffset - 100.0f,
                         maxOffset + 100.0f);
    layoutPages();
}

void Pager::onEndDrag(const PointerEvent& e) {
    dragging_ = false;
    const float moved = e.position.x - dragStart_.x;
    const double seconds = std::max(1e-3, world().clock().unscaledTime() - dragStartTime_);
    const float speed = static_cast<float>(moved / seconds);
    const float w = std::max(1.0f, pageWidth());
    // Rounds to the nearest page: an offset of -400 at width 300 gives 1. A flick replaces this
    // with a neighbour of current_, and select clamps the result at both ends.
    int page = static_cast<int>(std::lround(-offset_ / w));
    // A quick flick turns the page even when it moved less than half a page.
    if (std::abs(speed) > 800.0f && std::abs(moved) > 40.0f) page = current_ + (moved < 0 ? 1 : -1);
    select(page);
}

void Pager::lateUpdate() {
    if (dragging_) return;
    if (std::abs(offset_ - target_) < 0.5f) {
        if (offset_ != target_) {
            offset_ = target_;
            layoutPages();
        }
        return;
    }
    // Ease toward the page over about a fifth of a second, in real time.
    const float dt = static_cast<float>(world().clock().unscaledDeltaTime());
    // Exponential easing covers the same share of the distance in the same time at any frame rate,
    // about 26% per frame at 60 frames a second. It never quite arrives, hence the half-unit snap
    // above.
    const float k = 1.0f - std::exp(-dt * 18.0f);
    offset_ += (target_ - offset_) * k;
    layoutPages();
}

}  // namespace wordsky
