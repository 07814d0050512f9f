/*
 * Checks where the program looks for its resources and generated media. A prefix counts only when
 * both of its share/wordsky folders exist; otherwise both answers are the folders compiled into
 * the build. The first test lays out each combination in a temporary prefix, the second asks on
 * behalf of the running test program.
 */
#include "install/data_folders.h"

#include <gtest/gtest.h>

#include "harness/scene_harness.h"

namespace wordsky::install {
namespace {

namespace fs = std::filesystem;
using harness::TempDir;

struct Layout {
    const char* name;
    bool resources;
    bool generated;
    bool installed;  // whether the prefix's folders are the answer
};

TEST(DataFolders, AnInstalledProgramReadsItsPrefixElseTheBuildItCameFrom) {
    const Layout layouts[] = {
        {"both folders installed", true, true, true},
        {"media missing", true, false, false},
        {"resources missing", false, true, false},
        {"nothing installed", false, false, false},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempDir prefix;
        fs::create_directories(prefix.path() / "bin");
        const auto share = prefix.path() / "share" / "wordsky";
        if (layout.resources) fs::create_directories(share / "resources");
        if (layout.generated) fs::create_directories(share / "generated");
        // No program file is created, only its bin folder, so the answer has to come from the path
        // alone.
        const auto folders = dataFoldersFor(prefix.path() / "bin" / "wordsky");
        if (layout.installed) {
            EXPECT_EQ(folders.resources, share / "resources");
            EXPECT_EQ(folders.generated, share / "generated");
        } else {
            // One installed folder is not mixed with one from the build: both fall back together.
            EXPECT_EQ(folders.resources, fs::path(WORDSKY_RESOURCES_DIR));
            EXPECT_EQ(folders.generated, fs::path(WORDSKY_GENERATED_DIR));
        }
    }
}

TEST(DataFolders, AProgramInItsBuildFolderReadsTheSourceTree) {
    // The test program itself runs from the build folder, never from an install.
    const auto folders = dataFolders();
    EXPECT_EQ(folders.resources, fs::path(WORDSKY_RESOURCES_DIR));
    // Opening onto a known file shows that the compiled path leads to a real tree.
    EXPECT_TRUE(fs::is_regular_file(folders.resources / "Words" / "words.xml"));
}

}  // namespace
}  // namespace wordsky::install
