#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace wordsky {

/// The root of a UI tree. Its rect is the whole screen at the reference resolution
/// (1080 x 1920, portrait). Canvases draw in `sortOrder` order, higher on top; a nested
/// canvas with `overrideSorting` leaves its parent's order and uses its own.
class Canvas : public Component {
  public:
    static constexpr Vec2 kReferenceResolution{1080.0f, 1920.0f};

    std::string typeName() const override { return "Canvas"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;

    int sortOrder() const { return sortOrder_; }
    void setSortOrder(int order) { sortOrder_ = order; }
    bool overrideSorting() const { return overrideSorting_; }
    void setOverrideSorting(bool value) { overrideSorting_ = value; }

  private:
    int sortOrder_ = 0;
    bool overrideSorting_ = false;
};

}  // namespace wordsky
