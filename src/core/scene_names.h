#pragma once

namespace wordsky::scene {

// The screens of the game, as scene registrations, deep links and tracking events name them.
inline constexpr const char* Startup = "Startup";
inline constexpr const char* Splash = "Splash";
inline constexpr const char* LoginAccounts = "LoginAccounts";
inline constexpr const char* MainMenu = "MainMenu";
inline constexpr const char* Game = "Game";
inline constexpr const char* GameMulti = "GameMulti";
inline constexpr const char* Vision = "Vision";

}  // namespace wordsky::scene
