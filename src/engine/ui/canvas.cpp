/*
 * Reads a canvas's sorting settings from its template; an absent attribute keeps the current
 * value.
 */
#include "engine/ui/canvas.h"

#include "engine/properties.h"

namespace wordsky {

void Canvas::configure(Properties& p, const std::vector<TemplateElement>&) {
    sortOrder_ = p.integer("sortOrder", sortOrder_);
    overrideSorting_ = p.boolean("overrideSorting", overrideSorting_);
}

}  // namespace wordsky
