/*
 * Makes the new-player component and the login scene known to the world by name; the scene's
 * factory builds a new controller per call.
 */
#include "account/account_registration.h"

#include "account/login_accounts.h"
#include "account/new_player_steps.h"
#include "core/scene_names.h"
#include "engine/world.h"

namespace wordsky {

void registerAccount(World& world) {
    world.components().add<NewPlayerSteps>("NewPlayerSteps");
    world.scenes().add(scene::LoginAccounts, "Scenes/LoginAccounts",
                       [] { return std::make_unique<LoginAccounts>(); });
}

}  // namespace wordsky
