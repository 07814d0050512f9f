#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/properties.h"

namespace wordsky {

/// The record on each flying picture of a round: its fixed place from left to right and the
/// word it shows in the current round.
class SpriteTouch : public Component {
  public:
    std::string typeName() const override { return "SpriteTouch"; }
    /// Template attribute "placeNumber" (1, 2 or 3).
    void configure(Properties& p, const std::vector<TemplateElement>&) override {
        placeNumber = p.integer("placeNumber", placeNumber);
    }

    std::int32_t placeNumber = 0;
    std::int32_t wordID = -1;
};

}  // namespace wordsky
