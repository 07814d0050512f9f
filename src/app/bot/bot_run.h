#pragma once

#include <ostream>

#include "app/bot/bot_options.h"
#include "app/bot/bot_report.h"

namespace wordsky::bot {

/// Runs the players of `options` on one thread until the run's time is up (or SIGINT or
/// SIGTERM: a second one ends at once) and every player has left, and returns what they saw.
/// Progress lines go to `progress`.
RunReport runPlayers(const BotOptions& options, std::ostream& progress);

}  // namespace wordsky::bot
