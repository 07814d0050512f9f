#pragma once

#include "engine/component.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_events.h"

namespace wordsky {

/// A clipped viewport over one of its children ("Content" unless the template names another
/// with `content`), dragged vertically and/or horizontally, with inertia after release. The drag
/// hooks are public so that an element inside can pass a gesture on (a vertical list inside a
/// horizontal pager).
class ScrollView : public Component, public PointerHandler {
  public:
    std::string typeName() const override { return "ScrollView"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void lateUpdate() override;
    bool handlesDrag() const override { return true; }
    void onInitializePotentialDrag(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;

    bool horizontal() const { return horizontal_; }
    bool vertical() const { return vertical_; }
    /// The node that moves: the child named `content`, "Content" by default.
    Node* content() const;
    /// 0 at the top (or left) to 1 at the bottom (or right).
    float normalizedPosition() const;
    void setNormalizedPosition(float value);
    Vec2 velocity() const { return velocity_; }
    Signal<Vec2>& onValueChanged() { return onValueChanged_; }

  protected:
    /// How far content may move on each axis (>= 0), in screen units.
    Vec2 scrollRange() const;
    void clampContent();

    Signal<Vec2> onValueChanged_;
    bool horizontal_ = false;
    bool vertical_ = true;
    bool inertia_ = true;
    bool dragging_ = false;
    std::string contentName_ = "Content";
    float decelerationRate_ = 0.135f;  ///< velocity kept per second
    Vec2 velocity_;
    Vec2 lastDragPosition_;
};

/// Pages side by side (the active children of "Content", one viewport wide each; a hidden
/// child is no page); a drag snaps to the nearest page, or the next one after a quick flick.
class Pager : public Component, public PointerHandler {
  public:
    std::string typeName() const override { return "Pager"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;
    void lateUpdate() override;
    bool handlesDrag() const override { return true; }
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;

    int currentPage() const { return current_; }
    int pageCount() const;
    /// Shows the first `count` children of "Content" as the pages and hides the others; the
    /// current page stays on the last one when it was beyond them.
    void setPageCount(int count);
    /// Moves to `page` (clamped); animated unless `instant`. Listeners hear of the change.
    void select(int page, bool instant = false);
    Signal<int>& onPageSelected() { return onPageSelected_; }

  private:
    Node* content() const;
    float pageWidth() const;
    void layoutPages();

    Signal<int> onPageSelected_;
    int current_ = 0;
    float offset_ = 0.0f;  ///< content shift, in screen units (negative moves right pages in)
    float target_ = 0.0f;
    bool dragging_ = false;
    float dragStartOffset_ = 0.0f;
    Vec2 dragStart_;
    double dragStartTime_ = 0.0;
};

}  // namespace wordsky
