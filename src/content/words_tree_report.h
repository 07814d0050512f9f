#pragma once

#include <string>

#include "content/words_database.h"

namespace wordsky {

/// The category tree as text, one line per category in load order: its id, English name, number
/// of episodes, number of distinct words its episodes play, the words it is home to, and the
/// sizes of its episode lists; then a line of totals.
std::string categoryTreeReport(const WordDatabase& database);

}  // namespace wordsky
