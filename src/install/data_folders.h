#pragma once
// Where the programs find the committed resources and the generated media.
#include <filesystem>

namespace wordsky::install {

/// The two data folders of the game.
struct DataFolders {
    std::filesystem::path resources;  ///< committed resources (Scenes, Words/words.xml, ...)
    std::filesystem::path generated;  ///< generated media (Words/Images, Words/Sounds, ...)
};

/// An installed program (`<prefix>/bin/<program>`) reads `<prefix>/share/wordsky/resources` and
/// `<prefix>/share/wordsky/generated`; a program run from its build folder reads the source
/// tree's resources and the build folder's media, so a build never needs an install to play.
DataFolders dataFolders();

/// The same rule for a program at `executable`: the installed folders when both exist there.
DataFolders dataFoldersFor(const std::filesystem::path& executable);

}  // namespace wordsky::install
