/*
 * Makes the gift-card popup available to templates under its component name.
 */
#include "economy/economy_registration.h"

#include "economy/gift_card.h"
#include "engine/world.h"

namespace wordsky {

void registerEconomy(World& world) {
    world.components().add<GiftCard>("GiftCard");
}

}  // namespace wordsky
