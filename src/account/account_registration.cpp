#include "account/account_registration.h"

#include "account/login_accounts.h"
#include "account/new_player_steps.h"
#include "core/scene_names.h"
#include "engine/log.h"
#include "engine/world.h"

namespace wordsky {
namespace {

/// Where the login leads until the main menu exists: it only reports the arrival.
class MainMenuArrival : public Controller {
  public:
    std::string typeName() const override { return "MainMenu"; }
    void start() override { log().info("MainMenu: arrived"); }
};

}  // namespace

void registerAccount(World& world) {
    world.components().add<NewPlayerSteps>("NewPlayerSteps");
    world.scenes().add(scene::LoginAccounts, "Scenes/LoginAccounts",
                       [] { return std::make_unique<LoginAccounts>(); });
    world.scenes().add(scene::MainMenu, "Scenes/MainMenu",
                       [] { return std::make_unique<MainMenuArrival>(); });
}

}  // namespace wordsky
