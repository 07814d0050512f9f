#pragma once

#include <filesystem>
#include <vector>

#include "content/words_database.h"

namespace wordsky {

/// A text lookup over resource folders, for programs without the engine (server, tools, tests):
/// "Words/words" is read from the first existing "<root>/Words/words.xml" in root order.
ResourceTextLookup folderTextLookup(std::vector<std::filesystem::path> roots);

/// A picture check over resource folders: true when "<root>/<path>.png" exists in some root.
PictureExists folderPictureExists(std::vector<std::filesystem::path> roots);

}  // namespace wordsky
