// The decoded pictures of sprites: kept while used, the least recently used let go past the
// budget, decoded again when asked for after that.
#include "engine/render/sprite_store.h"

#include <gtest/gtest.h>

#include "engine/picture.h"
#include "engine/resources.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

// Runs the picture cache against budgets counted in small pictures of known size. SetUp saves
// solid PNGs into a temporary Images folder and opens Resources on its parent, so a name such as
// Images/a finds its file. Each test builds its own store with a tight budget, then tells from the
// returned pointers, the entry count and the byte total what was kept and what was let go.
struct SpriteStoreTest : ::testing::Test {
    harness::TempDir dir;
    std::unique_ptr<Resources> resources;
    /// Bytes of one 10 x 10 picture decoded.
    const std::size_t one = 10 * 10 * 4;

    void SetUp() override {
        for (const char* name : {"a", "b", "c", "big"}) {
            const int side = std::string(name) == "big" ? 20 : 10;
            std::filesystem::create_directories(dir.path() / "Images");
            ASSERT_TRUE(savePng(Picture(side, side, 0xFF0000FF),
                                dir.path() / "Images" / (std::string(name) + ".png")));
        }
        resources = std::make_unique<Resources>(std::vector<std::filesystem::path>{dir.path()});
    }
};

TEST_F(SpriteStoreTest, TheLeastRecentlyUsedPictureGoesPastTheBudgetAndIsDecodedAgainLater) {
    SpriteStore store(*resources, 2 * one);
    // Holding this pointer keeps the surface alive, so a later equal pointer means the same
    // decoded picture and not a new one at a reused address.
    const SurfacePtr a = store.picture("Images/a");
    ASSERT_TRUE(a);
    EXPECT_EQ(store.picture("Images/a"), a) << "kept while it fits";
    ASSERT_TRUE(store.picture("Images/b"));
    EXPECT_EQ(store.picture("Images/a"), a) << "a is now the most recent";
    ASSERT_TRUE(store.picture("Images/c"));  // b, the least recent, goes
    // a and c take 400 bytes each and fill the 800-byte budget exactly, which is still within it.
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.bytes(), 2 * one);
    EXPECT_EQ(store.picture("Images/a"), a);
    // b comes back as a third picture, so another one has to go to keep the total within the
    // budget.
    const SurfacePtr b = store.picture("Images/b");
    ASSERT_TRUE(b);
    EXPECT_EQ(cairo_image_surface_get_width(b.get()), 10) << "decoded again";
    EXPECT_LE(store.bytes(), 2 * one);
}

TEST_F(SpriteStoreTest, APictureLargerThanTheBudgetIsStillDrawnAndAMissingOneCostsNothing) {
    SpriteStore store(*resources, one);
    ASSERT_TRUE(store.picture("Images/a"));
    const SurfacePtr big = store.picture("Images/big");
    ASSERT_TRUE(big);
    // big takes 20 x 20 x 4 = 1600 bytes against a budget of 400: a is dropped, but the picture
    // just requested stays even though it exceeds the budget alone.
    EXPECT_EQ(store.size(), 1u) << "only the one just asked for stays";
    EXPECT_EQ(store.picture("Images/big"), big);
    EXPECT_FALSE(store.picture("Images/none"));
    // The failed lookup added no bytes and did not push big out.
    EXPECT_EQ(store.bytes(), 4 * one);
}

}  // namespace
}  // namespace wordsky
