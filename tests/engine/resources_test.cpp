/*
 * Checks how resources are looked up by a path without extension in a list of root folders. The
 * tests fill temporary folders with tiny files and pass them as roots; sprites, texts and folder
 * listings are then asked for by name. Pictures need only a header here, since just their size is
 * read.
 */
#include "engine/resources.h"

#include <gtest/gtest.h>

#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::TempDir;

// A 3x2 PNG header is enough for the size reader.
std::string pngHeader(int w, int h) {
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. 8 signature bytes, 4 for the chunk length and 4 for its type make 16.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Both sizes follow as big-endian 32-bit numbers, so 3 becomes 00 00 00 03.
    for (int v : {w, h}) {
        s += static_cast<char>((v >> 24) & 0xFF);
        s += static_cast<char>((v >> 16) & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
        s += static_cast<char>(v & 0xFF);
    }
    return s;
}

TEST(Resources, LoadsByPathWithoutExtensionAcrossRootsAndListsFoldersInNameOrder) {
    TempDir a, b;
    a.write("Images/Karakterler/cat10.png", pngHeader(3, 2));
    a.write("Images/Karakterler/cat2.png", pngHeader(3, 2));
    b.write("Images/Karakterler/cat1.png", pngHeader(3, 2));
    b.write("Images/Karakterler/notes.txt", "not a picture");
    a.write("Languages/English.xml", "<Language/>");
    Resources r({a.path(), b.path()});
    auto sprite = r.sprite("Images/Karakterler/cat2");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width, 3);
    EXPECT_EQ(sprite->height, 2);
    std::vector<std::string> names;
    for (const auto& s : r.sprites("Images/Karakterler")) names.push_back(s->name);
    // The listing merges both roots, skips the text file and compares numbers by value: cat2 comes
    // before cat10, which plain text order would reverse.
    EXPECT_EQ(names, (std::vector<std::string>{"Images/Karakterler/cat1", "Images/Karakterler/cat2",
                                               "Images/Karakterler/cat10"}));
    EXPECT_EQ(r.text("Languages/English"), "<Language/>");
    EXPECT_EQ(r.sprite("Images/Karakterler/cat2"), sprite) << "cached";
}

TEST(Resources, MissingOrEscapingPathsAreEmpty) {
    TempDir a;
    a.write("inside.txt", "x");
    // The root is a subfolder, so "../inside" names a file that does exist, but outside the root.
    // It must still be refused.
    Resources r({a.path() / "sub"});
    EXPECT_FALSE(r.text("../inside"));
    EXPECT_FALSE(r.sprite("Words/Images/unicorn-that-is-not-there"));
    EXPECT_FALSE(r.sound("/etc/passwd"));
    EXPECT_TRUE(r.sprites("Nowhere").empty());
}

}  // namespace
}  // namespace wordsky
