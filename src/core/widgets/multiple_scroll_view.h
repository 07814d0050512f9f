#pragma once

#include "engine/ui/scroll_view.h"

namespace wordsky {

/// A scroll view inside other scroll views (a vertical list on a horizontal pager): a drag
/// along an axis it may not scroll goes to its ancestors instead.
class MultipleScrollView : public ScrollView {
  public:
    std::string typeName() const override { return "MultipleScrollView"; }
    void onInitializePotentialDrag(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;

    bool routeToParent = false;

  private:
    template <typename Fn>
    void forEachAncestorHandler(Fn&& fn);
};

}  // namespace wordsky
